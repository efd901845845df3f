#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fernlow::platform {

// How the pointer looks over one of the program's surfaces: a cursor of the user's cursor theme by name (the first
// of the names the theme has), or else a picture of the program's own.
struct WaylandCursor {
    // Theme names, tried in order ("left_ptr", "pointer", ...).
    std::vector<std::string> names;
    // The picture, used when no name is given or the theme has none of them: premultiplied ARGB, rows top first.
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;
    // Tells pictures apart, so that each is put into shared memory once.
    std::string key;

    static WaylandCursor named(std::vector<std::string> names) {
        WaylandCursor cursor;
        cursor.names = std::move(names);
        return cursor;
    }
    // The theme's ordinary arrow.
    static WaylandCursor arrow() { return named({"left_ptr", "default", "arrow"}); }
    // The theme's hand that points at something to click.
    static WaylandCursor pointingHand() { return named({"pointer", "hand2", "hand1", "pointing_hand"}); }
    // The theme's crosshair.
    static WaylandCursor crosshair() { return named({"crosshair", "cross", "tcross"}); }
};

} // namespace fernlow::platform
