/*
 * Expands a hand picture of three pixel kinds into 32-bit pixels with alpha in the top byte, and
 * keeps one finished cursor per hand, built at the first request and valid by reference from then
 * on.
 */
#include "Wallpaper/Hosting/Wayland/WaylandHandCursor.h"

namespace fernlow::wallpaper {

platform::WaylandCursor WaylandHandCursor::from(const HandCursors::Picture& picture, const char* key) {
    platform::WaylandCursor cursor;
    cursor.width = picture.width;
    cursor.height = picture.height;
    cursor.hotX = picture.hotX;
    cursor.hotY = picture.hotY;
    cursor.key = key;
    // The width is widened before the multiplication, so the product is not formed in int.
    cursor.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Each kind pushes exactly one pixel, which keeps the rows aligned: with a width of
            // 16, the pixel at (3, 2) lands at index 35.
            switch (picture.at(x, y)) {
            case HandCursors::Pixel::clear: cursor.pixels.push_back(0); break;
            case HandCursors::Pixel::outline: cursor.pixels.push_back(0xff000000u); break;
            case HandCursors::Pixel::fill: cursor.pixels.push_back(0xffffffffu); break;
            }
        }
    }
    return cursor;
}

const platform::WaylandCursor& WaylandHandCursor::openHand() {
    static const platform::WaylandCursor cursor = from(HandCursors::openHand(), "fernlow-open-hand");
    return cursor;
}

const platform::WaylandCursor& WaylandHandCursor::closedHand() {
    static const platform::WaylandCursor cursor = from(HandCursors::closedHand(), "fernlow-closed-hand");
    return cursor;
}

} // namespace fernlow::wallpaper
