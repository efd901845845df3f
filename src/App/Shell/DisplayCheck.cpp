#include "App/Shell/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace fernlow::app {

namespace {

// A std::string must not be built from a null pointer, so an unset variable becomes an empty
// string; the checks below treat unset and empty alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::optional<std::string> DisplayCheck::problem() {
    return problem(environment("QT_QPA_PLATFORM"), environment("DISPLAY"), &serverAnswers,
                   environment("WAYLAND_DISPLAY"));
}

std::optional<std::string> DisplayCheck::problem(const std::string& platform, const std::string& display,
                                                 bool (*answers)(const std::string& display),
                                                 const std::string& wayland) {
    // "xcb" or nothing (the program asks for xcb itself); anything else is a platform that needs no X server.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return std::nullopt;
    // Without a display name the probe isn't called, and a null probe counts as no answer.
    if (!display.empty() && answers && answers(display)) return std::nullopt;
    // A display of ":1" gives " (DISPLAY=:1)"; with no name the sentence closes up without a gap.
    const std::string where = display.empty() ? std::string() : " (DISPLAY=" + display + ")";
    if (!wayland.empty()) {
        return "Fernlow's windows need XWayland in this Wayland session, and none answers" + where +
               ". Turn XWayland on in your compositor (in Sway: \"xwayland enable\") and log in again.\n"
               "Fernlow 的窗口需要这个 Wayland 会话中的 XWayland，但它没有响应" + where +
               "。请在合成器中启用 XWayland（Sway 中为 \"xwayland enable\"），然后重新登录。\n";
    }
    return "Fernlow needs an X11 desktop session, and none answers" + where +
           ". Start it from your desktop session.\n"
           "Fernlow 需要 X11 桌面会话，但没有找到可用的会话" + where + "。请在桌面会话中启动它。\n";
}

bool DisplayCheck::serverAnswers(const std::string& display) {
    Display* opened = XOpenDisplay(display.c_str());
    if (!opened) return false;
    XCloseDisplay(opened);
    return true;
}

} // namespace fernlow::app
