#pragma once

#include "Platform/SleepInhibitor.h"

#include <functional>
#include <string>
#include <vector>

namespace fernlow::platform {

// A sleep hold for tests: every take and release is noted, and the hold is granted at once.
class ScriptedSleepInhibitor : public SleepInhibitor {
public:
    void take() override;
    void release() override;
    bool held() const override { return held_; }

    // "take" and "release", in order.
    std::vector<std::string> calls;
    // Called at each release, to see what had happened by then.
    std::function<void()> onRelease;

private:
    bool held_ = false;
};

} // namespace fernlow::platform
