#pragma once

#include <cstdint>

namespace fernlow::platform {

// What the pointer did over one of the program's Wayland surfaces, in the surface's own points (origin at its
// top-left corner, y down).
struct WaylandPointerEvent {
    enum class Kind { enter, motion, press, release, leave };

    Kind kind = Kind::motion;
    double x = 0;
    double y = 0;
    // The evdev button code (BTN_LEFT is 0x110) of a press or release.
    std::uint32_t button = 0;
    // The compositor's time of the event in milliseconds; 0 for enter and leave, which carry none.
    std::uint32_t time = 0;
    // The compositor's serial of an enter or a press, which requests made in answer to it (a drag started by the
    // press, say) name; 0 for the others.
    std::uint32_t serial = 0;
};

} // namespace fernlow::platform
