#pragma once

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
    // Blocks until the mark is passed; at once when there is none. Returns whether it was passed (false only when
    // the context was lost).
    bool wait();
    // Whether the mark is passed, without waiting; true when there is none.
    bool isSignalled();
    bool isPending() const { return sync_ != nullptr; }

private:
    void release();

    void* sync_ = nullptr;
};

} // namespace fernlow::render
