#pragma once

#include "Platform/Clock.h"

#include <atomic>

namespace fernlow::platform {

// Clocks that move only when told, for tests. May be read from any thread while the test's thread sets them.
class ManualClock : public Clock {
public:
    explicit ManualClock(double now = 0, double uptime = 0) : now_(now), uptime_(uptime) {}

    double now() const override { return now_.load(std::memory_order_relaxed); }
    double uptime() const override { return uptime_.load(std::memory_order_relaxed); }

    void setNow(double secondsSince1970) { now_.store(secondsSince1970, std::memory_order_relaxed); }
    void setUptime(double seconds) { uptime_.store(seconds, std::memory_order_relaxed); }
    // Moves both clocks on by the same amount.
    void advance(double seconds) {
        setNow(now() + seconds);
        setUptime(uptime() + seconds);
    }

private:
    std::atomic<double> now_;
    std::atomic<double> uptime_;
};

} // namespace fernlow::platform
