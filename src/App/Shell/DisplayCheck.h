#pragma once

#include <optional>
#include <string>

namespace fernlow::app {

// Whether this start can reach the desktop session it draws on, asked before Qt starts (Qt's own answer to a missing
// display is an abort that blames the installation). The meadow's windows are X11 desktop windows, so the session
// must have an X server that answers: a plain X11 session, or a Wayland one through its XWayland server.
class DisplayCheck {
public:
    // What to tell the user, in both languages, when the session cannot be reached; none when it can, or when Qt
    // was told to use another platform than X11 (the offscreen platform of tests and headless tools).
    static std::optional<std::string> problem();

    // The answer for the given environment: the Qt platform asked for, the X display's name, whether an X server
    // answers at that name, and the Wayland display's name. In a Wayland session the X server is XWayland, and
    // the answer names it: the user is in a desktop session, one whose compositor runs no XWayland.
    static std::optional<std::string> problem(const std::string& platform, const std::string& display,
                                              bool (*answers)(const std::string& display),
                                              const std::string& wayland = {});

    // Opens and closes a connection to the X server of that name.
    static bool serverAnswers(const std::string& display);
};

} // namespace fernlow::app
