#pragma once

#include "App/Shell/LaunchOptions.h"

#include <optional>
#include <string_view>

namespace fernlow::app {

// The decisions of start-up that depend on nothing but what is known at that moment, apart from the objects that
// act on them.
struct LaunchRules {
    enum class Delegate { application, nuzzlePreview };

    // Which window the end of the launch opens.
    enum class FirstWindow {
        continueHandoff, // a sign-in hand-off came before the launch ended; it shows its own window
        none,            // launched as a login item, or told to open nothing
        welcome,         // the user has not been welcomed yet
        mainWindow,
    };

    static constexpr std::string_view nuzzlePreviewBundle = "app.wendle.nuzzle.preview";

    // The nuzzle preview for its own bundle identifier, or when asked for on the command line; a missing identifier
    // matches nothing.
    static Delegate chooseDelegate(std::optional<std::string_view> bundleIdentifier, const LaunchOptions& options);

    static FirstWindow chooseFirstWindow(bool handoffPending, const LaunchOptions& options, bool needsWelcome);
};

} // namespace fernlow::app
