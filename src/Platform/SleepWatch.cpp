#include "Platform/SleepWatch.h"

namespace fernlow::platform {

SleepWatch::SleepWatch(SleepInhibitor& inhibitor) : inhibitor_(inhibitor) { inhibitor_.take(); }

void SleepWatch::preparing(bool start, const std::function<void()>& tell) {
    if (!start) {
        // A hold can only delay a sleep that has not begun yet: it must be in place before the next one.
        inhibitor_.take();
        tell();
        return;
    }
    tell();
    inhibitor_.release();
}

} // namespace fernlow::platform
