/*
 * Turns the command line into a LaunchOptions value and holds the one copy that the rest of the
 * process reads. The argc form copies the arguments into strings and hands them to the span form,
 * which sorts each into a switch, a URL, an unknown option or nothing, using isUrl and
 * isToolkitOption. Parsing only records: it prints nothing, stops at nothing and doesn't touch the
 * process copy, which changes through setProcess alone. A new switch needs its constant, a branch
 * in parse and, if users may give it, a line in both languages of the usage text.
 */
#include "App/Shell/LaunchOptions.h"

#include "SceneBase/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fernlow::app {

namespace {

// Built on first use, so it exists however early it is asked for. The reference that process()
// returns is to this same object, so a later setProcess shows through references already held.
LaunchOptions& processOptions() {
    static LaunchOptions options;
    return options;
}

bool isSchemeCharacter(char c) {
    // The cast matters: isalnum is undefined for negative values, which a byte of UTF-8 text can
    // be where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The options QGuiApplication and QApplication read from the command line themselves.
constexpr std::array<std::string_view, 21> toolkitOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin",      "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "reverse",  "session",            "display",       "geometry",    "style",           "stylesheet",  "widgetcount",
    "qmljsdebugger", "nograb",        "dograb",        "sync",        "name",            "title",       "visual",
};

} // namespace

bool LaunchOptions::isToolkitOption(std::string_view argument) {
    if (!argument.starts_with('-')) return false;
    // "--style=fusion" loses two dashes and then its value, leaving "style"; "-style" comes to the
    // same name. A lone "-" or "--" leaves an empty name, which isn't in the table.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    argument = argument.substr(0, argument.find('='));
    return std::find(toolkitOptions.begin(), toolkitOptions.end(), argument) != toolkitOptions.end();
}

bool LaunchOptions::isUrl(std::string_view argument) {
    std::size_t colon = argument.find(':');
    // A colon in first place means an empty scheme, so ":0" is no URL.
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(argument.front()))) return false;
    // Only the part before the first colon is tested; "a/b:c" fails on its slash, while whatever
    // follows the colon is accepted unseen.
    return std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeCharacter);
}

LaunchOptions LaunchOptions::parse(std::span<const std::string> arguments) {
    LaunchOptions options;
    // The full list is kept beside the sorted results, so even arguments that no branch below
    // claims stay available to contains().
    options.arguments.assign(arguments.begin(), arguments.end());
    for (const std::string& argument : arguments) {
        if (argument == helpFlag || argument == helpShortFlag) options.help = true;
        else if (argument == versionFlag) options.version = true;
        else if (argument == noWelcomeFlag) options.noWelcome = true;
        else if (argument == openWindowFlag) options.openWindow = true;
        else if (argument == previewOnlyFlag) options.previewOnly = true;
        else if (argument == nuzzlePreviewFlag) options.nuzzlePreview = true;
        else if (argument == panelTestFlag) options.panelTest = true;
        else if (argument == loginItemFlag) options.loginItem = true;
        else if (argument.starts_with(renderPathFlag)) options.renderPath = argument.substr(renderPathFlag.size());
        else if (argument == forceX11Flag) options.forceX11 = true;
        else if (argument.starts_with(activationTokenFlag))
            options.activationToken = argument.substr(activationTokenFlag.size());
        else if (isUrl(argument)) options.urls.push_back(argument);
        else if (argument.starts_with('-') && !isToolkitOption(argument)) options.unknown.push_back(argument);
    }
    return options;
}

LaunchOptions LaunchOptions::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's name; an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parse(arguments);
}

// Compares whole arguments, so "--render-path=" isn't found when "--render-path=flat" was given.
bool LaunchOptions::contains(std::string_view argument) const {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

std::string LaunchOptions::usage() {
    return scene::L("用法：fernlow [选项] [登录链接]\n"
                    "把桌面背景变成一片有羊的草地。已有一个 Fernlow 在运行时，再次启动会把参数交给它并结束。\n"
                    "\n"
                    "选项：\n"
                    "  -h, --help              显示本帮助并退出\n"
                    "      --version           显示版本并退出\n"
                    "      --no-welcome        启动时不打开窗口\n"
                    "      --open-window       启动时不打开窗口（同上）\n"
                    "      --login-item        作为登录时启动的程序运行：不打开窗口\n"
                    "      --preview-only      草地先只在程序窗口里显示，直到把它放到桌面上\n"
                    "      --nuzzle-preview    运行独立的蹭蹭预览\n"
                    "      --render-path=PATH  草地的绘制方式：flat、deep 或 auto（默认）\n"
                    "      --x11               在 Wayland 会话中也通过 XWayland 使用 X11 桌面窗口\n"
                    "\n"
                    "Qt 自己的选项（例如 -platform、-style）会交给 Qt。\n",
                    "Usage: fernlow [OPTION]... [SIGN-IN-LINK]\n"
                    "Turns the desktop background into a meadow with sheep. When Fernlow is already running, a second "
                    "start hands its arguments to it and ends.\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help              show this help and exit\n"
                    "      --version           show the version and exit\n"
                    "      --no-welcome        open no window at start\n"
                    "      --open-window       open no window at start (the same)\n"
                    "      --login-item        run as started at login: open no window\n"
                    "      --preview-only      keep the meadow in the program's window until it is put on the desktop\n"
                    "      --nuzzle-preview    run the stand-alone nuzzle preview\n"
                    "      --render-path=PATH  how the meadow is drawn: flat, deep or auto (the default)\n"
                    "      --x11               use X11 desktop windows through XWayland in a Wayland session\n"
                    "\n"
                    "Qt's own options (such as -platform and -style) go to Qt.\n");
}

std::string LaunchOptions::versionText() { return std::string("fernlow ") + FERNLOW_VERSION + "\n"; }

std::string LaunchOptions::unknownText(std::string_view option) {
    return scene::L("fernlow：未知选项“{0}”\n运行“fernlow --help”查看可用的选项。\n",
                    "fernlow: unknown option \"{0}\"\nTry \"fernlow --help\" for the options.\n", option);
}

const LaunchOptions& LaunchOptions::process() { return processOptions(); }

void LaunchOptions::setProcess(LaunchOptions options) { processOptions() = std::move(options); }

} // namespace fernlow::app
