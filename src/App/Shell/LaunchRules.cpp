/*
 * Picks the delegate and the first window from plain values, with no side effects; in both
 * functions the first matching test wins.
 */
#include "App/Shell/LaunchRules.h"

namespace fernlow::app {

LaunchRules::Delegate LaunchRules::chooseDelegate(std::optional<std::string_view> bundleIdentifier,
                                                  const LaunchOptions& options) {
    if (bundleIdentifier && *bundleIdentifier == nuzzlePreviewBundle) return Delegate::nuzzlePreview;
    if (options.nuzzlePreview) return Delegate::nuzzlePreview;
    return Delegate::application;
}

LaunchRules::FirstWindow LaunchRules::chooseFirstWindow(bool handoffPending, const LaunchOptions& options,
                                                        bool needsWelcome) {
    // Comes first so that a pending hand-off is continued even in a start with --login-item or
    // --no-welcome.
    if (handoffPending) return FirstWindow::continueHandoff;
    if (options.loginItem) return FirstWindow::none;
    if (options.noWelcome || options.openWindow) return FirstWindow::none;
    // Reached only when nothing above suppressed the window, so a login start shows no welcome
    // even if one is due.
    if (needsWelcome) return FirstWindow::welcome;
    return FirstWindow::mainWindow;
}

} // namespace fernlow::app
