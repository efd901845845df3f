#pragma once

namespace fernlow::platform {

// The clocks a component reads, so that tests can run them on virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970 (the wall clock).
    virtual double now() const = 0;
    // Seconds of a monotonic clock since an arbitrary origin (system uptime).
    virtual double uptime() const = 0;
};

// The real clocks of the machine.
Clock& systemClock();

} // namespace fernlow::platform
