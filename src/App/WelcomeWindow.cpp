/*
 * Stands in for the welcome pages with a placeholder window of one text and one button. The button
 * reports the starting look through onFinish, with no scene chosen and both flags false; closing
 * the window is reported separately through onClose.
 */
#include "App/WelcomeWindow.h"

#include "Scene/Base/Text.h"

namespace fernlow::app {

using scene::L;

WelcomeWindow::WelcomeWindow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look,
                             const scene::Theme& theme, bool dressOnly)
    : gpu_(std::move(gpu)), look_(look), theme_(theme), dressOnly_(dressOnly) {
    std::string title = dressOnly ? L("给小羊打扮", "Dress your sheep") : L("欢迎来到 Fernlow", "Welcome to Fernlow");
    std::string text = dressOnly ? L("打扮小羊的页面还没有做好。", "Dressing the sheep is not built yet.")
                                 : L("欢迎页面还没有做好。点“继续”，草地就在这里等你。",
                                     "The welcome pages are not built yet. Choose Continue and the meadow is yours.");
    window_ = std::make_unique<PlaceholderWindow>(title, text);
    window_->setObjectName("welcome");
    // Both callbacks capture this, which holds because the class cannot be copied and owns the
    // window that keeps them. The handlers are looked up when the event happens, so they may be
    // set after construction.
    window_->addButton(L("继续", "Continue"), [this] {
        if (onFinish) onFinish(WelcomeFlow{look_, std::nullopt, false, false});
    });
    window_->onClosed = [this] {
        if (onClose) onClose();
    };
}

WelcomeWindow::~WelcomeWindow() {
    // Destroying the window is not the user closing it.
    window_->onClosed = nullptr;
}

void WelcomeWindow::show() {
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WelcomeWindow::close() { window_->close(); }

} // namespace fernlow::app
