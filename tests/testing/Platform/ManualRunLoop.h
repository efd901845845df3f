#pragma once

#include "Platform/RunLoop.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace fernlow::platform {

// A run loop on virtual time, for tests: nothing happens until the test advances it. Time is kept in whole
// nanoseconds, so that ten advances of 0.1 s reach a timer due after 1 s exactly.
//
// Its clock reads the virtual time: uptime() is the time since the loop was made, now() that plus the wall-clock
// origin (0, 1970, unless set). post() may be called from any thread; everything else belongs to the test's thread.
class ManualRunLoop : public RunLoop {
public:
    explicit ManualRunLoop(double wallClockOrigin = 0);
    ~ManualRunLoop() override;
    ManualRunLoop(const ManualRunLoop&) = delete;
    ManualRunLoop& operator=(const ManualRunLoop&) = delete;

    void post(std::function<void()> task) override;
    TimerId after(double seconds, std::function<void()> task) override;
    TimerId every(double seconds, std::function<void()> task) override;
    void cancel(TimerId id) override;
    const Clock& clock() const override;

    // Moves time on by seconds (0 or more). On the way it runs the posted tasks, then each timer as it falls due, in
    // due order and, among timers due at the same moment, in the order they were made (a repeating timer keeps its
    // place); the clock reads each timer's due time while it runs. Tasks posted by a timer run right after it;
    // timers made or repeated on the way fire too when they fall due by the end.
    void advance(double seconds);
    // Runs the posted tasks, and those they post, without moving time.
    void runPending();

    // Virtual seconds since the loop was made.
    double time() const;
    // Sets the wall clock to read secondsSince1970 now; it moves on with virtual time from there.
    void setWallClock(double secondsSince1970);

    // Timers that will still fire.
    std::size_t timerCount() const { return timers_.size(); }
    // Posted tasks not yet run.
    std::size_t pendingCount() const;
    // The virtual time at which the next timer fires.
    std::optional<double> nextDue() const;

private:
    class VirtualClock : public Clock {
    public:
        double now() const override;
        double uptime() const override;
        std::atomic<std::int64_t> ticks{0};
        std::atomic<double> wallOrigin{0};
    };

    struct Timer {
        std::int64_t due;
        std::int64_t interval; // 0 for a one-shot timer
        // Shared so that a task that cancels its own timer keeps running safely, and a repeating task keeps its state.
        std::shared_ptr<std::function<void()>> task;
    };

    TimerId schedule(double seconds, std::int64_t interval, std::function<void()> task);
    void runPosted();
    std::int64_t ticks() const { return clock_.ticks.load(std::memory_order_relaxed); }

    VirtualClock clock_;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
    std::set<std::pair<std::int64_t, TimerId>> queue_; // (due, id): due order, then the order timers were made
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    bool running_ = false;
};

} // namespace fernlow::platform
