#pragma once

#include "Wallpaper/Geometry/ScreenInfo.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace fernlow::wallpaper {

// Sees the pointer's button presses anywhere on the X display without taking them: XInput2's raw button events,
// selected on the root window over a connection of its own. They reach every client that asks, whichever window
// gets the press, on every screen, even under another client's grab; so a panel can close on "a press elsewhere"
// and still let that press do what it was meant for. Main thread only; watches only while watching is on.
class RawPressWatch {
public:
    // The X display of the program (DISPLAY); without one, or a server without XInput 2, it never reports.
    RawPressWatch();
    ~RawPressWatch();
    RawPressWatch(const RawPressWatch&) = delete;
    RawPressWatch& operator=(const RawPressWatch&) = delete;

    // Whether the server can report raw presses at all.
    bool isAvailable() const;
    void setWatching(bool watching);
    bool isWatching() const { return watching_; }

    // A press of a pointer button (1 left, 2 middle, 3 right; wheels are not presses), at the pointer's place in
    // the X screen's pixels (origin top left).
    std::function<void(int button, ScreenInfo::Point pixel)> onPress;

private:
    struct Connection;

    void drain();

    std::unique_ptr<Connection> x_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool watching_ = false;
};

} // namespace fernlow::wallpaper
