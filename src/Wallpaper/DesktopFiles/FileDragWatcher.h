#pragma once

#include "Platform/Clock.h"
#include "Platform/DragInput.h"
#include "Wallpaper/Geometry/ScreenInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fernlow::wallpaper {

// Notices desktop files being dragged by another program. The meadow windows let every click through to the
// desktop, so the program never receives the drag itself: it watches the left button anywhere, and when the drag
// selection changes during a press and offers a file type, it reports the file lifted where the press began, carried
// to the pointer (at most 60 times a second) and dropped where the button comes up. Points are screen points (origin
// at the bottom left of the primary screen, y up). Main thread only.
class FileDragWatcher {
public:
    using Point = ScreenInfo::Point;

    struct Event {
        enum class Kind { lifted, carried, dropped };
        Kind kind;
        Point point;

        static Event lifted(Point from) { return {Kind::lifted, from}; }
        static Event carried(Point to) { return {Kind::carried, to}; }
        static Event dropped(Point at) { return {Kind::dropped, at}; }
        friend bool operator==(const Event&, const Event&) = default;
    };

    // The selection is looked at no more often than this while the button is held, seconds.
    static constexpr double checkInterval = 0.05;
    static constexpr double reportInterval = 1.0 / 60;

    // The types by which a drag shows that it carries files: the URI list every desktop offers for files, and the
    // file managers' own lists.
    static const std::set<std::string>& fileTypes();

    // location is the pointer in screen points (none when it cannot be read); media is the monotonic clock.
    FileDragWatcher(platform::DragInput& board, const platform::Clock& media,
                    std::function<std::optional<Point>()> location);
    ~FileDragWatcher();
    FileDragWatcher(const FileDragWatcher&) = delete;
    FileDragWatcher& operator=(const FileDragWatcher&) = delete;

    // Starts watching unless it already does; a refusal leaves it stopped, to be tried again on the next start.
    void start();
    // Stops watching; a drag under way is forgotten, never reported as dropped.
    void stop();
    bool isMonitoring() const { return monitor_; }
    bool isCarrying() const { return isCarrying_; }

    std::function<void(const Event&)> onEvent;

private:
    void handle(platform::DragInput::Button button);
    void report(const Event& event);

    platform::DragInput& board_;
    const platform::Clock& media_;
    std::function<std::optional<Point>()> location_;
    bool isCarrying_ = false;
    bool monitor_ = false;
    std::optional<Point> pressedAt_;
    std::int64_t changeAtPress_ = 0;
    double checkedAt_ = 0;
    double reportedAt_ = 0;
};

} // namespace fernlow::wallpaper
