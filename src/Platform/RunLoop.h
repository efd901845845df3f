#pragma once

#include "Platform/Clock.h"

#include <cstdint>
#include <functional>

namespace fernlow::platform {

// The main thread's event loop. Everything of the program runs on it; background work hands its results back
// through post(), which is the one member that may be called from any thread.
class RunLoop {
public:
    using TimerId = std::uint64_t;

    virtual ~RunLoop() = default;

    virtual void post(std::function<void()> task) = 0;
    // Calls the task once after the delay (seconds, 0 or more); the id cancels it.
    virtual TimerId after(double seconds, std::function<void()> task) = 0;
    // Calls the task every interval seconds until cancelled.
    virtual TimerId every(double seconds, std::function<void()> task) = 0;
    virtual void cancel(TimerId id) = 0;

    virtual const Clock& clock() const = 0;

    static RunLoop& main();
    static void setMain(RunLoop* loop);
};

} // namespace fernlow::platform
