#pragma once

#include <functional>
#include <memory>

class QObject;

namespace fernlow::platform {

class WaylandDisplay;

// Handles a Wayland connection's events from the Qt event loop of the main thread: they are read as soon as they
// arrive, and what the program queued is sent before the loop sleeps. Word of a lost connection comes once.
class WaylandEventPump {
public:
    WaylandEventPump(WaylandDisplay& display, std::function<void()> onLost = {});
    ~WaylandEventPump();
    WaylandEventPump(const WaylandEventPump&) = delete;
    WaylandEventPump& operator=(const WaylandEventPump&) = delete;

private:
    void pump();

    WaylandDisplay& display_;
    std::function<void()> onLost_;
    std::unique_ptr<QObject> notifier_;
    std::unique_ptr<QObject> context_;
    bool toldLost_ = false;
};

} // namespace fernlow::platform
