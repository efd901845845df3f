#pragma once

#include "Platform/Clock.h"
#include "Platform/DesktopProbe.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {

// What the other windows leave of the desktop: how much of each display they hide (a hidden display slows down or
// stops), and whether the desktop itself, not some window, is under a point (hover and clicks on the meadow, also
// while a file is dragged). One instance serves the controller and every host; main thread only.
//
// Failures of the window system read as "uncovered" for the coverage (the display keeps running) and as "some other
// window" for the point questions, except that no window at all under a point is the desktop.
class DesktopCoverage {
public:
    using Window = platform::DesktopProbe::Window;
    using Rect = platform::DesktopProbe::Rect;
    using Point = platform::DesktopProbe::Point;

    // The grid each display is measured on: the cost stays at most this many cells a display, however many windows.
    static constexpr int columns = 40;
    static constexpr int rows = 25;
    // Windows this narrow or this low never hide anything (palettes, notifications, small utilities).
    static constexpr double minimumCoveringSize = 120;
    // Windows at most this opaque show the desktop through them.
    static constexpr double maximumSeeThroughAlpha = 0.95;
    // Seconds an answer per window is kept by isDesktop.
    static constexpr double cacheLifetime = 3;
    // Drag images looked through before giving up.
    static constexpr int dragSearchDepth = 4;

    DesktopCoverage(platform::DesktopProbe& probe, const platform::Clock& clock);

    // What the windows leave of one display: the covered fraction and the cells still seen, as rectangles in the
    // display's own points (origin at its top-left corner, y down, as scene points are).
    struct Coverage {
        float fraction = 0;
        std::vector<Rect> uncovered;
    };

    // The fraction (0 to 1) of each display asked about that other applications' windows hide. A display that is not
    // connected or has no area gets no entry; the map is empty when the window list cannot be read.
    std::map<std::uint32_t, float> coveredFractions(const std::vector<std::uint32_t>& displays);
    // The same reading with the cells still seen, from one read of the window list.
    std::map<std::uint32_t, Coverage> coverage(const std::vector<std::uint32_t>& displays);

    // Whether nothing but the desktop, or a panel of the meadow, is the topmost window at a point in screen
    // points (origin at the bottom left of the primary display, y up, as pointer locations come).
    bool isDesktop(Point screenPoint);
    // The same at a point in global desktop coordinates (origin top left, y down).
    bool isDesktopAtGlobal(Point globalPoint);
    // The same question while a drag is under way: drag images at the point are looked through.
    bool isDesktopUnderDrag(Point screenPoint);
    bool isDesktopUnderDragAtGlobal(Point globalPoint);

    // Screen points (y up from the primary display's bottom) to global desktop coordinates (y down from the top).
    static Point globalPoint(Point screenPoint, const Rect& primaryBounds);

    // The rules themselves.
    static bool covers(const Window& window, std::int64_t ownPid);
    // The covered fraction of a display under the given covering rectangles; none for a display without area.
    static std::optional<float> coveredFraction(const Rect& display, const std::vector<Rect>& covering);
    // The covered fraction with the uncovered cells joined into rectangles: runs of cells along a row, and runs of
    // equal spans over consecutive rows, so a strip along an edge is one rectangle. None for a display without area.
    static std::optional<Coverage> measure(const Rect& display, const std::vector<Rect>& covering);
    // Whether a window's record makes the point the desktop's: a desktop-level window, or a floating panel of this
    // process. The program's own application windows cover the meadow as any other window does.
    static bool isDesktopWindow(const Window& window, std::int64_t ownPid);

private:
    Rect primaryBounds();

    platform::DesktopProbe& probe_;
    const platform::Clock& clock_;
    std::map<platform::DesktopProbe::WindowId, bool> desktopCache_;
    double cacheStamp_ = 0;
    std::optional<Rect> primary_;
    double primaryStamp_ = 0;
};

} // namespace fernlow::wallpaper
