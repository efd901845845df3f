#pragma once

#include "Platform/RunLoop.h"

#include <memory>
#include <unordered_map>

class QObject;
class QTimer;

namespace fernlow::platform {

// The run loop of the Qt application: timers are QTimers and posted tasks are queued calls, both delivered by the
// event loop of the thread that made the QtRunLoop, which must be the QCoreApplication's (main) thread. post() may be
// called from any thread while the loop exists; everything else belongs to the main thread.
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

    std::unique_ptr<QObject> context_;
    std::unordered_map<TimerId, std::unique_ptr<Timer>> timers_;
    TimerId nextId_ = 1;
};

} // namespace fernlow::platform
