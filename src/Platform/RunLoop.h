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
    // No timer has this id, so a holder can use it for "none".
    static constexpr TimerId noTimer = 0;

    virtual ~RunLoop() = default;

    // Runs the task on the loop's thread soon, after what is already posted.
    virtual void post(std::function<void()> task) = 0;
    // Calls the task once after the delay (seconds; a negative delay counts as 0); the id cancels it.
    virtual TimerId after(double seconds, std::function<void()> task) = 0;
    // Calls the task every interval seconds (more than 0) until cancelled.
    virtual TimerId every(double seconds, std::function<void()> task) = 0;
    // Stops a timer; an id that has fired, was cancelled or never existed is ignored. A timer cancelled from a task
    // of the same loop does not fire after that, even when it was already due.
    virtual void cancel(TimerId id) = 0;

    virtual const Clock& clock() const = 0;

    // The installed loop; stops the program when none is.
    static RunLoop& main();
    // Installs the loop for the whole process (nullptr removes it). A loop removes itself when it is destroyed while
    // installed.
    static void setMain(RunLoop* loop);
    static bool hasMain();

protected:
    // For implementations' destructors.
    void uninstallIfMain();
};

} // namespace fernlow::platform
