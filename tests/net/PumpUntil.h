#pragma once

#include "Platform/ManualRunLoop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace fernlow::testing {

// Runs the main loop's posted work until the condition holds or `seconds` of real time have passed, looking every
// two milliseconds: the network threads post their answers there. Says whether the condition came to hold.
inline bool pumpUntil(platform::ManualRunLoop& loop, const std::function<bool()>& condition, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        loop.runPending();
        if (condition()) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace fernlow::testing
