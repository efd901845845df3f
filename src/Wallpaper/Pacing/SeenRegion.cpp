/*
 * Joins the uncovered rectangles of a trickling meadow into one bounding box in points, then
 * scales it to pixels and clamps it to the drawable. No region comes back when the pace, the input
 * or the clamped box gives nothing to restrict.
 */
#include "Wallpaper/Pacing/SeenRegion.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

std::optional<DrawRegion> SeenRegion::of(const Pace& pace, const std::vector<Rect>& uncovered, float pixelScale,
                                         int width, int height) {
    // Written as a negation so that a NaN scale is turned away too.
    if (pace.kind() != Pace::Kind::trickle || uncovered.empty() || !(pixelScale > 0) || width < 1 || height < 1)
        return std::nullopt;
    double left = uncovered.front().minX();
    double top = uncovered.front().minY();
    double right = uncovered.front().maxX();
    double bottom = uncovered.front().maxY();
    for (const Rect& rect : uncovered) {
        left = std::min(left, rect.minX());
        top = std::min(top, rect.minY());
        right = std::max(right, rect.maxX());
        bottom = std::max(bottom, rect.maxY());
    }
    const auto pixel = [pixelScale](double points, auto round) {
        return static_cast<int>(round(points * static_cast<double>(pixelScale)));
    };
    const int x = std::clamp(pixel(left, [](double v) { return std::floor(v + 1e-6); }), 0, width);
    const int y = std::clamp(pixel(top, [](double v) { return std::floor(v + 1e-6); }), 0, height);
    // Without the slack, a right edge of 10 points at scale 1.1f, about 11.0000002, would round up
    // to 12 instead of 11. The lower bound x keeps the width from going negative.
    const int endX = std::clamp(pixel(right, [](double v) { return std::ceil(v - 1e-6); }), x, width);
    const int endY = std::clamp(pixel(bottom, [](double v) { return std::ceil(v - 1e-6); }), y, height);
    if (endX == x || endY == y) return std::nullopt;
    return DrawRegion{x, y, endX - x, endY - y};
}

} // namespace fernlow::wallpaper
