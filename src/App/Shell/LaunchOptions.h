#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::app {

// The switches of the command line, and the URLs the desktop passes to the program (its own sign-in URLs, from the
// desktop entry's scheme handler). The toolkit's own options ("-platform offscreen", "--style=fusion") and their
// values pass through to Qt; any other argument that starts with "-" is an unknown option, which the entry point
// refuses before it does anything else.
struct LaunchOptions {
    static constexpr std::string_view helpFlag = "--help";
    static constexpr std::string_view helpShortFlag = "-h";
    static constexpr std::string_view versionFlag = "--version";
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
    // "--activation-token=TOKEN": added by a later start to what it hands to the running instance, with the window
    // activation token its launcher gave it.
    static constexpr std::string_view activationTokenFlag = "--activation-token=";

    bool help = false;
    bool version = false;
    bool noWelcome = false;
    bool openWindow = false;
    bool previewOnly = false;
    bool nuzzlePreview = false;
    bool panelTest = false;
    bool loginItem = false;
    // The word after "--render-path=", as given; empty when absent.
    std::string renderPath;
    bool forceX11 = false;
    // The word after "--activation-token=", as given; empty when absent.
    std::string activationToken;
    // The launcher's X11 startup-notification identifier ($DESKTOP_STARTUP_ID), read by main() before Qt takes it
    // from the environment; empty when the start has none.
    std::string startupId;
    // Every argument that starts with a URL scheme ("name:"), in order.
    std::vector<std::string> urls;
    // The arguments as given, without the program's own name.
    std::vector<std::string> arguments;
    // Arguments that look like options but are neither the program's nor the toolkit's, in order.
    std::vector<std::string> unknown;

    static LaunchOptions parse(std::span<const std::string> arguments);
    static LaunchOptions parse(int argc, const char* const* argv);
    // Whether the text begins with a URL scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    static bool isUrl(std::string_view argument);

    // Whether the argument is one of Qt's own command-line options, with one or two dashes and an optional
    // "=value".
    static bool isToolkitOption(std::string_view argument);

    bool contains(std::string_view argument) const;

    // What "--help" prints: how to start the program and every switch a user may give it.
    static std::string usage();
    // What "--version" prints: the program's name and version on one line.
    static std::string versionText();
    // What an unknown option prints on standard error before the program ends with exit code 2.
    static std::string unknownText(std::string_view option);

    // The options of this process, set once by the entry point; empty until then.
    static const LaunchOptions& process();
    static void setProcess(LaunchOptions options);
};

} // namespace fernlow::app
