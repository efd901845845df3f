#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::app {

// The developer switches of the command line, and the URLs the desktop passes to the program (its own sign-in URLs,
// from the desktop entry's scheme handler). None of the switches is shown to users. Unknown arguments are ignored,
// so that the toolkit's own options ("-platform offscreen") pass through.
struct LaunchOptions {
    static constexpr std::string_view noWelcomeFlag = "--no-welcome";
    static constexpr std::string_view openWindowFlag = "--open-window";
    static constexpr std::string_view previewOnlyFlag = "--preview-only";
    static constexpr std::string_view nuzzlePreviewFlag = "--nuzzle-preview";
    static constexpr std::string_view panelTestFlag = "--panel-test";
    // What the login item's autostart entry starts the program with, in place of the platform's word that a
    // launch was a login-item launch.
    static constexpr std::string_view loginItemFlag = "--login-item";
    // "--render-path=flat" or "--render-path=deep" forces the compositor's path; "auto" (the default) takes the flat
    // one on a software rasteriser.
    static constexpr std::string_view renderPathFlag = "--render-path=";
    // The meadow runs in X11 desktop windows (through XWayland in a Wayland session) whatever the compositor offers.
    static constexpr std::string_view forceX11Flag = "--x11";

    bool noWelcome = false;
    bool openWindow = false;
    bool previewOnly = false;
    bool nuzzlePreview = false;
    bool panelTest = false;
    bool loginItem = false;
    // The word after "--render-path=", as given; empty when absent.
    std::string renderPath;
    bool forceX11 = false;
    // Every argument that starts with a URL scheme ("name:"), in order.
    std::vector<std::string> urls;
    // The arguments as given, without the program's own name.
    std::vector<std::string> arguments;

    static LaunchOptions parse(std::span<const std::string> arguments);
    static LaunchOptions parse(int argc, const char* const* argv);
    // Whether the text begins with a URL scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    static bool isUrl(std::string_view argument);

    bool contains(std::string_view argument) const;

    // The options of this process, set once by the entry point; empty until then.
    static const LaunchOptions& process();
    static void setProcess(LaunchOptions options);
};

} // namespace fernlow::app
