/*
 * Turns raw button events into lifted, carried and dropped events for drags that offer files. A
 * press notes the pointer's place and the board's change count; later drag events compare that
 * count and look at the offered types before anything is reported. The state lasts from press to
 * release, and stop clears it without reporting a drop.
 */
#include "Wallpaper/DesktopFiles/FileDragWatcher.h"

#include <algorithm>

namespace fernlow::wallpaper {

using Button = platform::DragInput::Button;

const std::set<std::string>& FileDragWatcher::fileTypes() {
    static const std::set<std::string> types{"text/uri-list", "x-special/gnome-icon-list",
                                             "application/x-kde4-urilist"};
    return types;
}

FileDragWatcher::FileDragWatcher(platform::DragInput& board, const platform::Clock& media,
                                 std::function<std::optional<Point>()> location)
    : board_(board), media_(media), location_(std::move(location)) {}

FileDragWatcher::~FileDragWatcher() { stop(); }

void FileDragWatcher::start() {
    if (monitor_) return;
    // A start that yields false leaves monitor_ unset, so a later call tries again.
    monitor_ = board_.start([this](Button button) { handle(button); });
}

void FileDragWatcher::stop() {
    if (monitor_) board_.stop();
    monitor_ = false;
    pressedAt_.reset();
    isCarrying_ = false;
}

void FileDragWatcher::report(const Event& event) {
    if (onEvent) onEvent(event);
}

void FileDragWatcher::handle(Button button) {
    const std::optional<Point> location = location_ ? location_() : std::nullopt;
    const double now = media_.uptime();
    switch (button) {
    case Button::down:
        // A press where the pointer cannot be read is no drag we could place.
        pressedAt_ = location;
        changeAtPress_ = board_.changeCount();
        isCarrying_ = false;
        // Counting from the press puts the first look at the board at least checkInterval after
        // it.
        checkedAt_ = now;
        break;
    case Button::dragged:
        if (!pressedAt_) return;
        if (!isCarrying_) {
            if (now - checkedAt_ < checkInterval) return;
            checkedAt_ = now;
            // A rubber band or a window drag puts nothing up for dropping.
            if (board_.changeCount() == changeAtPress_) return;
            const std::vector<std::string> types = board_.types();
            const bool files = std::any_of(types.begin(), types.end(),
                                           [](const std::string& t) { return fileTypes().count(t) > 0; });
            if (!files) {
                // Text or a picture from some program: this press is not looked at again.
                pressedAt_.reset();
                return;
            }
            isCarrying_ = true;
            // The lift is reported at the press position, since the pointer may have moved on
            // before the files were noticed.
            report(Event::lifted(*pressedAt_));
            // The report may have stopped the watcher.
            if (!isCarrying_) return;
        }
        // The first carried event can follow the lift in this same call; later ones come at least
        // reportInterval apart.
        if (location && now - reportedAt_ >= reportInterval) {
            reportedAt_ = now;
            report(Event::carried(*location));
        }
        break;
    case Button::up: {
        const bool carrying = isCarrying_;
        // The state is cleared before the report, so a handler that calls stop or start finds the
        // drag already over.
        isCarrying_ = false;
        pressedAt_.reset();
        if (carrying && location) report(Event::dropped(*location));
        break;
    }
    }
}

} // namespace fernlow::wallpaper
