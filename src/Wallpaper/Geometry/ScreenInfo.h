#pragma once

#include "Platform/DesktopProbe.h"

#include <cstdint>
#include <string>

namespace fernlow::wallpaper {

// One connected screen as the desktop hosting sees it. Rectangles are in screen points: the desktop's global
// coordinates with the origin at the bottom-left corner of the primary screen and y growing upwards, the space every
// pointer location of the hosting is given in. A scene point of the screen is (x - frame.minX, frame.maxY - y).
struct ScreenInfo {
    using Rect = platform::DesktopProbe::Rect;
    using Point = platform::DesktopProbe::Point;

    // The output's name ("DP-1"), from which the display number comes.
    std::string name;
    // Stable for one output across launches (DesktopProbe::displayNumberFor of the name); hosts are keyed by it.
    std::uint32_t displayNumber = 0;
    Rect frame;
    // The frame without the panels and docks that the desktop keeps clear.
    Rect visibleFrame;
    // Pixels per point of the screen's backing store.
    double scale = 1;

    bool contains(Point screenPoint) const { return frame.contains(screenPoint); }

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

} // namespace fernlow::wallpaper
