#pragma once

#include <functional>
#include <vector>

namespace fernlow::platform {

// Where the desktop's "reduce motion" accessibility preference comes from.
class ReduceMotionSource {
public:
    virtual ~ReduceMotionSource() = default;
    // Reads the preference now.
    virtual bool reduced() const = 0;
    // Calls `changed` on the main loop whenever the preference may have changed, for the life of the source.
    virtual void watch(std::function<void()> changed) = 0;
};

// A preference held in memory, for tests and for desktops that have none.
class MemoryReduceMotionSource final : public ReduceMotionSource {
public:
    explicit MemoryReduceMotionSource(bool reduced = false) : value(reduced) {}

    bool reduced() const override { return value; }
    void watch(std::function<void()> changed) override { watchers.push_back(std::move(changed)); }

    // Changes the preference and tells every watcher, as the desktop would.
    void set(bool reduced) {
        value = reduced;
        for (const auto& watcher : watchers) watcher();
    }

private:
    bool value;
    std::vector<std::function<void()>> watchers;
};

} // namespace fernlow::platform
