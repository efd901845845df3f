#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// What the desktop hosting may ask the window system about the windows on screen: the window list, the window under a
// point, the screens and how long the user has been idle. Everything is in global desktop coordinates: pixels of the
// root window, origin at its top-left corner, y growing downwards (on X11 these are also Qt's global coordinates at a
// scale factor of 1). Main thread only.
class DesktopProbe {
public:
    using WindowId = std::uint64_t;

    struct Point {
        double x = 0;
        double y = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        double minX() const { return x; }
        double minY() const { return y; }
        double maxX() const { return x + width; }
        double maxY() const { return y + height; }
        // Finite corners and a size that is not negative.
        bool isValid() const;
        bool isEmpty() const { return !(width > 0 && height > 0); }
        bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
        // The overlap of two valid rectangles; none when they do not overlap (touching edges included).
        std::optional<Rect> intersection(const Rect& other) const;

        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // Window layers, ordered as a stacking system with a desktop at the bottom would order them. The window system's
    // own kinds are mapped onto them by each implementation; only `normal` windows can hide the desktop, only negative
    // layers are the desktop itself.
    struct Layer {
        static constexpr int desktop = -2147483628;
        static constexpr int desktopIcon = -2147483608;
        static constexpr int normal = 0;
        static constexpr int floating = 3;
        static constexpr int dock = 20;
        static constexpr int status = 25;
        static constexpr int popUpMenu = 101;
        static constexpr int dragging = 500;
        static constexpr int screenSaver = 1000;
    };

    // One window as the window system describes it. Each field may be missing when the system did not say; the
    // readers decide what a missing field means.
    struct Window {
        WindowId id = 0;
        std::optional<int> layer;
        std::optional<std::int64_t> ownerPid;
        // 0 (transparent) to 1 (opaque); NaN stands for a value that is present but not a number.
        std::optional<double> alpha;
        // The outer frame on screen, decorations included and client-drawn shadows excluded.
        std::optional<Rect> bounds;

        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Screen {
        // Stable for one output across launches, so that what is remembered per display finds it again.
        std::uint32_t displayNumber = 0;
        Rect bounds;
        bool primary = false;
        // The output's name ("DP-1"), for the log.
        std::string name;

        friend bool operator==(const Screen&, const Screen&) = default;
    };

    // The answer to "which window is at this point".
    struct Hit {
        enum class Kind { nothing, window, failed };
        Kind kind = Kind::nothing;
        WindowId id = 0;

        static Hit nothing() { return {Kind::nothing, 0}; }
        static Hit window(WindowId id) { return {Kind::window, id}; }
        static Hit failed() { return {Kind::failed, 0}; }

        friend bool operator==(const Hit&, const Hit&) = default;
    };

    virtual ~DesktopProbe() = default;

    // The display number of an output by its name: the 32-bit FNV-1a hash of the name, never 0. Output names stay
    // with the connector across restarts of the window system, where its numeric ids do not; a toolkit that knows
    // the name of its screen (QScreen::name) finds the same number without asking the probe.
    static std::uint32_t displayNumberFor(std::string_view outputName);

    // The windows on screen, front to back, without the desktop's own windows and without hidden or minimised ones;
    // none when the list cannot be read.
    virtual std::optional<std::vector<Window>> windows() = 0;
    // The record of one window of any layer; none when it is gone or cannot be read.
    virtual std::optional<Window> window(WindowId id) = 0;
    // The topmost window whose area holds the point, counting every window, desktop ones included; with `below`, the
    // topmost such window under that one. Windows that let input pass through are looked through.
    virtual Hit windowAt(Point point, std::optional<WindowId> below) = 0;
    // The connected screens, the primary one first.
    virtual std::vector<Screen> screens() = 0;
    // Seconds since the user last touched any input device; none when the system cannot tell.
    virtual std::optional<double> idleSeconds() = 0;
    // This process, as the window records name their owners.
    virtual std::int64_t processId() const = 0;
    // Takes in what the window system told of its changes since the last question, without waiting; a probe that
    // keeps its answers from such notices calls this on every question, and its owner calls it while it asks
    // nothing, so that notices do not pile up.
    virtual void takeNotices() {}
};

} // namespace fernlow::platform
