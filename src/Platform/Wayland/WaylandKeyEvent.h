#pragma once

#include <cstdint>
#include <string>

namespace fernlow::platform {

// What the keyboard did while one of the program's Wayland surfaces had it, read through the keymap the compositor
// gave: the key's symbol (an XKB keysym, as the layout and the held modifiers make it) and the text it types.
struct WaylandKeyEvent {
    enum class Kind { enter, press, release, leave };

    Kind kind = Kind::press;
    // The XKB keysym of a press or release (XKB_KEY_Escape is 0xff1b); 0 for enter and leave.
    std::uint32_t keysym = 0;
    // The UTF-8 text the key types with the modifiers held; empty for keys that type nothing.
    std::string text;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    // The compositor's time of the event in milliseconds; 0 for enter and leave.
    std::uint32_t time = 0;
};

} // namespace fernlow::platform
