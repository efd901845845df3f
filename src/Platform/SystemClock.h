#pragma once

#include "Platform/Clock.h"

namespace fernlow::platform {

// The machine's clocks: the wall clock (CLOCK_REALTIME) and the monotonic clock (CLOCK_MONOTONIC), which, like the
// system uptime it stands for, does not advance while the machine is suspended.
class SystemClock : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

} // namespace fernlow::platform
