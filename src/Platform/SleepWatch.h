#pragma once

#include "Platform/SleepInhibitor.h"

#include <functional>

namespace fernlow::platform {

// Keeps a sleep hold while the machine is awake, so that when it is about to sleep the program's goodbye (the
// observers of the sleep event, which wait a bounded time for the last word to go out) runs before the machine
// goes down; the hold is let go right after, and taken again on waking.
class SleepWatch {
public:
    // Takes the hold at once.
    explicit SleepWatch(SleepInhibitor& inhibitor);

    // The machine is about to sleep (start) or has woken: tell() delivers the event to the observers.
    void preparing(bool start, const std::function<void()>& tell);

private:
    SleepInhibitor& inhibitor_;
};

} // namespace fernlow::platform
