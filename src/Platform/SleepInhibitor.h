#pragma once

namespace fernlow::platform {

// A hold on the machine's going to sleep, so the program can say goodbye first. Taking it never waits: the hold
// arrives later, or never (no such service), and the machine then simply sleeps at once. Main thread only.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Asks for the hold; asking again while it is held or asked for does nothing.
    virtual void take() = 0;
    // Lets the machine sleep; drops a hold still on its way too.
    virtual void release() = 0;
    virtual bool held() const = 0;
};

} // namespace fernlow::platform
