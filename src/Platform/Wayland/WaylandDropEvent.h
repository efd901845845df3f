#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fernlow::platform {

// What another program's drag did over one of the program's Wayland surfaces, in the surface's own points (origin
// at its top-left corner, y down).
struct WaylandDropEvent {
    enum class Kind { enter, motion, leave, drop };

    Kind kind = Kind::motion;
    double x = 0;
    double y = 0;
    // The content types (MIME types) the drag offers, as it entered.
    std::vector<std::string> types;
};

} // namespace fernlow::platform
