/*
 * Logs each call in order and sets the held flag; onRelease runs before the flag clears, so it can
 * still see the hold.
 */
#include "Platform/ScriptedSleepInhibitor.h"

namespace fernlow::platform {

void ScriptedSleepInhibitor::take() {
    calls.push_back("take");
    held_ = true;
}

void ScriptedSleepInhibitor::release() {
    calls.push_back("release");
    if (onRelease) onRelease();
    held_ = false;
}

} // namespace fernlow::platform
