#pragma once

#include "Platform/RunLoop.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class QObject;
class QTimer;

namespace fernlow::platform {

// The run loop of the Qt application: timers are QTimers and posted tasks are queued calls, both delivered by the
// event loop of the thread that made the QtRunLoop, which must be the QCoreApplication's (main) thread. post() may be
// called from any thread while the loop exists; everything else belongs to the main thread.
//
// Repeating timers of whole seconds keep one beat: their firings fall on whole seconds counted from the loop's making,
// and one QTimer, armed for the earliest of them, runs every one that is due at once. A timer every 20 s then fires
// in the same wakeup as one every second instead of a wakeup of its own; its first firing comes up to a second late.
class QtRunLoop : public RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;
    QtRunLoop(const QtRunLoop&) = delete;
    QtRunLoop& operator=(const QtRunLoop&) = delete;

    void post(std::function<void()> task) override;
    TimerId after(double seconds, std::function<void()> task) override;
    TimerId every(double seconds, std::function<void()> task) override;
    void cancel(TimerId id) override;
    const Clock& clock() const override;

private:
    struct Timer;
    void requireMainThread(const char* what) const;
    void arm(TimerId id);
    // Arms the beat for the earliest beat timer, or stops it when there is none.
    void armBeat();
    void runBeat();
    // Whole seconds since the loop was made, counting an instant up to a few milliseconds early as the next one.
    std::int64_t beatsNow() const;

    std::unique_ptr<QObject> context_;
    std::unordered_map<TimerId, std::unique_ptr<Timer>> timers_;
    TimerId nextId_ = 1;
    QTimer* beat_ = nullptr; // a child of the context object
    double epoch_ = 0;       // the uptime the beat counts from
};

} // namespace fernlow::platform
