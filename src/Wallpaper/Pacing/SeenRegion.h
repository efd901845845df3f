#pragma once

#include "Platform/DesktopProbe.h"
#include "Wallpaper/Geometry/DrawRegion.h"
#include "Wallpaper/Pacing/Pace.h"

#include <optional>
#include <vector>

namespace fernlow::wallpaper {

// The part of a screen's drawable that a trickling meadow draws: the cells that other windows leave seen, as one
// rectangle of pixels around them all. A meadow that runs, and one with nothing seen to go by, draws everything:
// trickling is kept for a screen mostly hidden, where redrawing the hidden part would spend the renderer for nothing.
class SeenRegion {
public:
    using Rect = platform::DesktopProbe::Rect;

    // `uncovered` is in the screen's points (origin top left, y down); the drawable is width x height pixels at
    // `pixelScale` pixels a point. The rectangle is grown to whole pixels and kept inside the drawable.
    static std::optional<DrawRegion> of(const Pace& pace, const std::vector<Rect>& uncovered, float pixelScale,
                                        int width, int height);
};

} // namespace fernlow::wallpaper
