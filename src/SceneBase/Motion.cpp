/*
 * Caches the reduce-motion preference in one process-wide state shared by reading, watching and
 * source changes. The lock guards the source pointer and both flags, and the source is not owned
 * here, so it must stay alive while installed.
 */
#include "SceneBase/Motion.h"

#include "Platform/ReduceMotionSource.h"

#include <atomic>
#include <mutex>

namespace fernlow::scene {

namespace {

struct MotionState {
    std::mutex lock;
    platform::ReduceMotionSource* source = nullptr;
    bool read = false;
    bool watching = false;
    std::atomic<bool> reduced{false};
};

MotionState& state() {
    static MotionState shared;
    return shared;
}

} // namespace

bool Motion::reduced() {
    MotionState& s = state();
    {
        // The first read may come from any thread; it asks the source exactly once.
        std::lock_guard guard(s.lock);
        if (!s.read) {
            s.reduced = s.source ? s.source->reduced() : false;
            s.read = true;
        }
    }
    return s.reduced.load();
}

void Motion::watch() {
    MotionState& s = state();
    platform::ReduceMotionSource* source = nullptr;
    {
        std::lock_guard guard(s.lock);
        if (s.watching || !s.source) return;
        s.watching = true;
        source = s.source;
    }
    // Called after the lock is released, since the callback takes the same non-recursive mutex and
    // a source that calls back at once would otherwise deadlock.
    source->watch([source] {
        MotionState& current = state();
        std::lock_guard guard(current.lock);
        // A late callback from a replaced source must not overwrite the new source's value.
        if (current.source != source) return;
        current.reduced = source->reduced();
        current.read = true;
    });
}

void Motion::setSource(platform::ReduceMotionSource* source) {
    MotionState& s = state();
    std::lock_guard guard(s.lock);
    s.source = source;
    s.read = false;
    s.watching = false;
    s.reduced = false;
}

} // namespace fernlow::scene
