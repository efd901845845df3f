#pragma once

namespace fernlow::wallpaper {

// A rectangle of a screen's drawable in pixels, top row first: the part of a frame that is composed and put on the
// window. Pacing decides it from what other windows leave seen and the surfaces draw it, so it lives below both.
struct DrawRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DrawRegion&, const DrawRegion&) = default;
};

} // namespace fernlow::wallpaper
