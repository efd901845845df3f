#include "Wallpaper/Pointer/HandCursors.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace fernlow::wallpaper {

namespace {

struct Vec {
    double x;
    double y;
};

using Distance = std::function<double(Vec)>;

struct Part {
    Distance distance;
    // Its outline is drawn over the light of the parts before it, for a part that lies on top of another (the
    // folded thumb on the fist) rather than growing out of it.
    bool onTop = false;
};

// Signed distances in pixels: negative inside a part, positive outside.
Distance capsule(Vec a, Vec b, double radius) {
    return [=](Vec p) {
        double bx = b.x - a.x;
        double by = b.y - a.y;
        double px = p.x - a.x;
        double py = p.y - a.y;
        double t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0, 1.0);
        return std::hypot(px - t * bx, py - t * by) - radius;
    };
}

Distance roundedBox(Vec centre, Vec half, double radius) {
    return [=](Vec p) {
        double qx = std::fabs(p.x - centre.x) - (half.x - radius);
        double qy = std::fabs(p.y - centre.y) - (half.y - radius);
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

// The parts are laid down one after the other, each light inside and ringed by one pixel of outline. A part's light
// covers the outlines of those before it, while its outline never covers their light: the fingers keep the dark
// gaps between them and flow into the palm without a seam. A part on top keeps its whole outline.
HandCursors::Picture paint(const std::vector<Part>& parts, int hotX, int hotY) {
    constexpr int size = HandCursors::size;
    constexpr double outline = 1.0;
    HandCursors::Picture picture;
    picture.width = size;
    picture.height = size;
    picture.hotX = hotX;
    picture.hotY = hotY;
    picture.pixels.assign(size * size, HandCursors::Pixel::clear);
    for (const Part& part : parts) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                double d = part.distance({x + 0.5, y + 0.5});
                HandCursors::Pixel& pixel = picture.pixels[y * size + x];
                if (d <= 0) {
                    pixel = HandCursors::Pixel::fill;
                } else if (d <= outline && (part.onTop || pixel == HandCursors::Pixel::clear)) {
                    pixel = HandCursors::Pixel::outline;
                }
            }
        }
    }
    return picture;
}

} // namespace

HandCursors::Pixel HandCursors::Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Pixel::clear;
    return pixels[y * width + x];
}

const HandCursors::Picture& HandCursors::openHand() {
    // Fingers spread upwards from the palm, the thumb out to the left; the hot spot sits in the palm, where the
    // hand would take hold.
    static const Picture picture = paint(
        {
            {capsule({10.5, 18}, {10, 7}, 1.7)},      // index finger
            {capsule({14.5, 18}, {14.5, 4}, 1.7)},    // middle finger
            {capsule({18.5, 18}, {18.8, 5}, 1.7)},    // ring finger
            {capsule({22.3, 19}, {23.2, 9}, 1.6)},    // little finger
            {capsule({10, 22}, {4.5, 14.5}, 2.0)},    // thumb
            {roundedBox({16.5, 22}, {7, 6}, 3.5)},    // palm
        },
        15, 17);
    return picture;
}

const HandCursors::Picture& HandCursors::closedHand() {
    // A fist seen from the back: the curled fingers as a row of knuckles over the palm, the thumb folded across.
    static const Picture picture = paint(
        {
            {capsule({10.5, 13}, {10.5, 17}, 1.7)},  // the curled fingers' knuckles
            {capsule({14.5, 12}, {14.5, 17}, 1.7)},
            {capsule({18.5, 12.3}, {18.5, 17}, 1.7)},
            {capsule({22.3, 13.5}, {22.3, 17}, 1.6)},
            {roundedBox({16.3, 20.5}, {7.8, 6}, 3.5)},        // fist
            {capsule({8.5, 21}, {13.5, 19.5}, 1.8), true},  // thumb
        },
        18, 20);
    return picture;
}

} // namespace fernlow::wallpaper
