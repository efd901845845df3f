/*
 * Computes the click-catching panel's rectangle by flipping the target's y axis, adding the
 * margin, widening to whole points and clipping to the screen.
 */
#include "Wallpaper/Pointer/PanelRect.h"

#include <cmath>

namespace fernlow::wallpaper {

ScreenInfo::Rect PanelRect::integral(const ScreenInfo::Rect& rect) {
    if (rect.isEmpty() || !rect.isValid()) return {};
    double minX = std::floor(rect.minX());
    // Width and height come from the rounded edges, not the rounded size: x 0.5 with width 2 ends
    // at 2.5, giving 0 to 3, where rounding the width alone would cut off the last half point.
    double minY = std::floor(rect.minY());
    return {minX, minY, std::ceil(rect.maxX()) - minX, std::ceil(rect.maxY()) - minY};
}

std::optional<ScreenInfo::Rect> PanelRect::around(const scene::ScreenRect& target, const ScreenInfo::Rect& screen) {
    // Scene points grow downwards from the screen's top edge; screen points grow upwards.
    ScreenInfo::Rect grown{screen.minX() + target.min.x - margin, screen.maxY() - (target.max.y + margin),
                           double(target.max.x) - double(target.min.x) + 2 * margin,
                           double(target.max.y) - double(target.min.y) + 2 * margin};
    if (!grown.isValid() || grown.isEmpty()) return std::nullopt;
    std::optional<ScreenInfo::Rect> clipped = integral(grown).intersection(screen);
    if (!clipped || clipped->isEmpty()) return std::nullopt;
    return clipped;
}

} // namespace fernlow::wallpaper
