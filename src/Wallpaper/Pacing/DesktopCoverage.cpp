/*
 * Answers from the probe's window records how much of each display is hidden and whether the
 * desktop lies at a point. For the first, covers() picks the windows that count and measure()
 * marks them on a coarse grid, then joins the free cells into rectangles. For the second, the
 * window hit at the point is judged by isDesktopWindow(), after screen points have been flipped
 * with the primary display's bounds. Those bounds and the hover answers are kept briefly by the
 * clock; coverage and drag questions read the window records anew.
 */
#include "Wallpaper/Pacing/DesktopCoverage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fernlow::wallpaper {

using platform::DesktopProbe;

namespace {

// The grid line nearest to an offset along a display's side: a rectangle must reach past the middle of a cell to
// cover it, so a sliver of a window at a cell's edge does not count the whole cell.
int nearestLine(double offset, double cellSize) { return static_cast<int>(std::floor(offset / cellSize + 0.5)); }

} // namespace

DesktopCoverage::DesktopCoverage(DesktopProbe& probe, const platform::Clock& clock) : probe_(probe), clock_(clock) {}

bool DesktopCoverage::covers(const Window& window, std::int64_t ownPid) {
    // A window without a layer does not cover, whereas isDesktopWindow() reads a missing layer as
    // the normal one. Missing data thus leans towards "uncovered" here and towards "some other
    // window" there.
    if (!window.layer || *window.layer != DesktopProbe::Layer::normal) return false;
    // A window whose owner is unknown may still hide the desktop.
    if (window.ownerPid && *window.ownerPid == ownPid) return false;
    // A missing or NaN opacity counts as opaque. NaN needs its own test because every comparison
    // with it is false, which the negated one would take as see-through. Exactly 0.95 is still
    // see-through.
    if (window.alpha && !std::isnan(*window.alpha) && !(*window.alpha > maximumSeeThroughAlpha)) return false;
    if (!window.bounds || !window.bounds->isValid()) return false;
    // Both sides must exceed the minimum, so a bar 2000 wide and 120 high covers nothing.
    return window.bounds->width > minimumCoveringSize && window.bounds->height > minimumCoveringSize;
}

std::optional<float> DesktopCoverage::coveredFraction(const Rect& display, const std::vector<Rect>& covering) {
    std::optional<Coverage> measured = measure(display, covering);
    if (!measured) return std::nullopt;
    return measured->fraction;
}

std::optional<DesktopCoverage::Coverage> DesktopCoverage::measure(const Rect& display,
                                                                  const std::vector<Rect>& covering) {
    if (!display.isValid() || display.isEmpty()) return std::nullopt;
    double cellWidth = display.width / columns;
    double cellHeight = display.height / rows;
    std::array<bool, columns * rows> cells{};
    for (const Rect& rect : covering) {
        std::optional<Rect> part = rect.intersection(display);
        if (!part || part->isEmpty()) continue;
        int firstColumn = std::max(0, nearestLine(part->minX() - display.minX(), cellWidth));
        int endColumn = std::min(columns, nearestLine(part->maxX() - display.minX(), cellWidth));
        int firstRow = std::max(0, nearestLine(part->minY() - display.minY(), cellHeight));
        int endRow = std::min(rows, nearestLine(part->maxY() - display.minY(), cellHeight));
        for (int row = firstRow; row < endRow; ++row) {
            for (int column = firstColumn; column < endColumn; ++column) cells[row * columns + column] = true;
        }
    }
    Coverage result;
    auto covered = std::count(cells.begin(), cells.end(), true);
    // Overlapping windows mark the same cells, so nothing is counted twice. The grid has 1000
    // cells, which makes the fraction move in steps of 0.001.
    result.fraction = static_cast<float>(covered) / static_cast<float>(columns * rows);

    // Spans of uncovered cells, [first, end) columns, with the rows [top, bottom) they run over so far.
    struct Span {
        int first, end, top, bottom;
    };
    // open holds the spans that reach the row just handled and may still grow; done holds those
    // that have ended.
    std::vector<Span> open;
    std::vector<Span> done;
    for (int row = 0; row < rows; ++row) {
        std::vector<Span> spans;
        for (int column = 0; column < columns;) {
            if (cells[row * columns + column]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns && !cells[row * columns + end]) ++end;
            spans.push_back({column, end, row, row + 1});
            column = end;
        }
        std::vector<Span> next;
        for (Span& span : spans) {
            // Only a span with the same two ends continues the one above. With columns 10 to 19
            // covered from row 10 down, [0, 40) ends with rows [0, 10), and [0, 10) and [20, 40)
            // start afresh at row 10, giving three rectangles.
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const Span& o) { return o.first == span.first && o.end == span.end; });
            if (same != open.end()) {
                span.top = same->top;
                open.erase(same);
            }
            next.push_back(span);
        }
        // Continued spans were erased from open above, so what is left there ended at the previous
        // row.
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    // Spans that reach the bottom row have no later row to close them.
    done.insert(done.end(), open.begin(), open.end());
    // Spans finish in the order of their bottom edges; sorting gives top to bottom, then left to
    // right.
    std::sort(done.begin(), done.end(),
              [](const Span& a, const Span& b) { return a.top != b.top ? a.top < b.top : a.first < b.first; });
    for (const Span& span : done) {
        result.uncovered.push_back(Rect{span.first * cellWidth, span.top * cellHeight,
                                        (span.end - span.first) * cellWidth, (span.bottom - span.top) * cellHeight});
    }
    return result;
}

std::map<std::uint32_t, float> DesktopCoverage::coveredFractions(const std::vector<std::uint32_t>& displays) {
    std::map<std::uint32_t, float> fractions;
    for (const auto& [display, measured] : coverage(displays)) fractions.insert_or_assign(display, measured.fraction);
    return fractions;
}

std::map<std::uint32_t, DesktopCoverage::Coverage> DesktopCoverage::coverage(const std::vector<std::uint32_t>& displays) {
    std::map<std::uint32_t, Coverage> result;
    if (displays.empty()) return result;
    std::optional<std::vector<Window>> windows = probe_.windows();
    // An empty map means "not known", which PaceRule::pace() takes as a display that runs.
    if (!windows) return result;

    std::int64_t ownPid = probe_.processId();
    std::vector<Rect> covering;
    for (const Window& window : *windows) {
        // The bounds can be dereferenced because covers() refuses windows that have none.
        if (covers(window, ownPid)) covering.push_back(*window.bounds);
    }

    std::vector<DesktopProbe::Screen> screens = probe_.screens();
    for (std::uint32_t display : displays) {
        auto screen = std::find_if(screens.begin(), screens.end(),
                                   [display](const DesktopProbe::Screen& s) { return s.displayNumber == display; });
        if (screen == screens.end()) continue;
        if (std::optional<Coverage> measured = measure(screen->bounds, covering)) {
            result.insert_or_assign(display, std::move(*measured));
        }
    }
    return result;
}

bool DesktopCoverage::isDesktopWindow(const Window& window, std::int64_t ownPid) {
    const int layer = window.layer.value_or(DesktopProbe::Layer::normal);
    // Layers below zero belong to the desktop whoever owns the window, even when the owner is
    // unknown.
    if (layer < 0) return true;
    // The meadow's own panels (the ring, the labels) float over it as part of it. The program's application
    // windows (the main window, the settings, its dialogs) hide the meadow like any other program's, so that their
    // buttons get the clicks and not the click catcher.
    return window.ownerPid && *window.ownerPid == ownPid && layer == DesktopProbe::Layer::floating;
}

DesktopCoverage::Point DesktopCoverage::globalPoint(Point screenPoint, const Rect& primaryBounds) {
    // maxY is the bottom edge of the primary display in y-down coordinates. With bounds of 1920 by
    // 1080 at the origin, the screen point (100, 80) becomes (100, 1000).
    return {primaryBounds.minX() + screenPoint.x, primaryBounds.maxY() - screenPoint.y};
}

DesktopCoverage::Rect DesktopCoverage::primaryBounds() {
    // Pointer locations arrive at hover rate; the screen layout changes rarely, so it is read again only as often as
    // the window answers are.
    double now = clock_.uptime();
    // A clock that has gone backwards also expires the bounds; otherwise they would stay until it
    // caught up.
    if (!primary_ || now - primaryStamp_ > cacheLifetime || now < primaryStamp_) {
        std::vector<DesktopProbe::Screen> screens = probe_.screens();
        auto primary = std::find_if(screens.begin(), screens.end(), [](const auto& s) { return s.primary; });
        // If no screen is marked primary, the first stands in. With no screens at all an empty
        // rectangle is kept, for the same lifetime.
        if (primary == screens.end() && !screens.empty()) primary = screens.begin();
        primary_ = primary == screens.end() ? Rect{} : primary->bounds;
        primaryStamp_ = now;
    }
    return *primary_;
}

bool DesktopCoverage::isDesktop(Point screenPoint) { return isDesktopAtGlobal(globalPoint(screenPoint, primaryBounds())); }

bool DesktopCoverage::isDesktopAtGlobal(Point globalPoint) {
    DesktopProbe::Hit hit = probe_.windowAt(globalPoint, std::nullopt);
    if (hit.kind == DesktopProbe::Hit::Kind::nothing) return true;
    if (hit.kind == DesktopProbe::Hit::Kind::failed) return false;

    double now = clock_.uptime();
    // One stamp serves the whole cache, so all answers are dropped together. The hit test above
    // still runs on each call; only the verdict on a window can be out of date.
    if (now - cacheStamp_ > cacheLifetime || now < cacheStamp_) {
        desktopCache_.clear();
        cacheStamp_ = now;
    }
    if (auto cached = desktopCache_.find(hit.id); cached != desktopCache_.end()) return cached->second;

    std::optional<Window> record = probe_.window(hit.id);
    // A window whose record cannot be read counts as not the desktop, and that answer is cached
    // too.
    bool answer = record && isDesktopWindow(*record, probe_.processId());
    desktopCache_.insert_or_assign(hit.id, answer);
    return answer;
}

bool DesktopCoverage::isDesktopUnderDrag(Point screenPoint) {
    return isDesktopUnderDragAtGlobal(globalPoint(screenPoint, primaryBounds()));
}

bool DesktopCoverage::isDesktopUnderDragAtGlobal(Point globalPoint) {
    // Empty on the first pass, which asks for the topmost window; afterwards it names the drag
    // image to search beneath.
    std::optional<DesktopProbe::WindowId> below;
    for (int pass = 0; pass < dragSearchDepth; ++pass) {
        DesktopProbe::Hit hit = probe_.windowAt(globalPoint, below);
        if (hit.kind == DesktopProbe::Hit::Kind::nothing) return true;
        if (hit.kind == DesktopProbe::Hit::Kind::failed) return false;
        std::optional<Window> record = probe_.window(hit.id);
        if (!record) return false;
        int layer = record->layer.value_or(DesktopProbe::Layer::normal);
        // Windows from the screen-saver layer up are not looked through; they go to
        // isDesktopWindow() like the rest.
        if (layer >= DesktopProbe::Layer::dragging && layer < DesktopProbe::Layer::screenSaver) {
            below = hit.id;
            continue;
        }
        return isDesktopWindow(*record, probe_.processId());
    }
    // Four drag images in a row use up the passes, and the point then counts as not the desktop.
    return false;
}

} // namespace fernlow::wallpaper
