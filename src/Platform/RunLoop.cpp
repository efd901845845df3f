/*
 * Holds the process's one installed loop in an atomic pointer that any thread can load, without
 * owning it.
 */
#include "Platform/RunLoop.h"

#include "Platform/Fatal.h"

#include <atomic>

namespace fernlow::platform {

namespace {

std::atomic<RunLoop*> mainLoop{nullptr};

} // namespace

RunLoop& RunLoop::main() {
    RunLoop* loop = mainLoop.load(std::memory_order_acquire);
    if (!loop) fatal("the main run loop was used before the program installed one");
    return *loop;
}

void RunLoop::setMain(RunLoop* loop) { mainLoop.store(loop, std::memory_order_release); }

bool RunLoop::hasMain() { return mainLoop.load(std::memory_order_acquire) != nullptr; }

void RunLoop::uninstallIfMain() {
    RunLoop* self = this;
    // Compares and clears in one step, so destroying loop A after setMain(&B) leaves B installed;
    // a failed exchange overwrites only the local self.
    mainLoop.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

} // namespace fernlow::platform
