/*
 * Reads the system's clocks as seconds in a double, and shares one clock object made on first use.
 */
#include "Platform/SystemClock.h"

#include <ctime>

namespace fernlow::platform {

namespace {

double read(clockid_t id) {
    timespec time{};
    ::clock_gettime(id, &time);
    // 3 s and 500000000 ns give 3.5.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

} // namespace

double SystemClock::now() const { return read(CLOCK_REALTIME); }
double SystemClock::uptime() const { return read(CLOCK_MONOTONIC); }

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace fernlow::platform
