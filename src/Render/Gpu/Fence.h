#pragma once

#include <chrono>

namespace fernlow::render {

// A point in the GPU's command stream: signalled once every command issued before it has finished. It lets the
// processor wait before it writes memory the GPU may still be reading. Must be used with the context current.
class Fence {
public:
    Fence() = default;
    ~Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;
    Fence(Fence&& other) noexcept;
    Fence& operator=(Fence&& other) noexcept;

    // Marks the current end of the command stream, replacing an earlier mark.
    void insert();
    // Blocks until the mark is passed, or for limit at most; at once when there is none. Returns whether it was
    // passed. On false (the context lost or not current, or a GPU that never got there) the mark is dropped and the
    // caller goes on as if it had been passed: a stalled frame is better than a main thread that never returns.
    bool wait(std::chrono::steady_clock::duration limit = waitLimit);
    // Long enough for any frame of a working GPU, even software rendering on a loaded machine.
    static constexpr std::chrono::steady_clock::duration waitLimit = std::chrono::seconds(4);
    // For work that may take as long as it takes (a bake pass on a software renderer can take many seconds): the
    // wait still ends at once when the context is lost or not current.
    static constexpr std::chrono::steady_clock::duration noLimit = std::chrono::steady_clock::duration::max();
    // Whether the mark is passed, without waiting; true when there is none.
    bool isSignalled();
    bool isPending() const { return sync_ != nullptr; }

private:
    void release();

    void* sync_ = nullptr;
};

} // namespace fernlow::render
