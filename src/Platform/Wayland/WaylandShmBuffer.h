#pragma once

#include "Platform/Result.h"

#include <cstdint>
#include <memory>
#include <span>

struct wl_buffer;

namespace fernlow::platform {

class WaylandDisplay;

// A picture in shared memory that a surface can show: premultiplied 8-bit ARGB in the machine's byte order
// (WL_SHM_FORMAT_ARGB8888), rows top first. The compositor reads it until it releases it; it is not written while
// busy. Main thread only.
class WaylandShmBuffer {
public:
    static Result<std::unique_ptr<WaylandShmBuffer>> make(WaylandDisplay& display, int width, int height);
    // Of a surface's rotating buffers, one the compositor has let go of, at the given size (buffers of another
    // size are made anew); nothing when all are still with the compositor or none can be made, and the picture is
    // then skipped.
    static WaylandShmBuffer* idleOf(std::span<std::unique_ptr<WaylandShmBuffer>> buffers, WaylandDisplay& display,
                                    int width, int height);
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }
    std::uint8_t* pixels() const { return static_cast<std::uint8_t*>(memory_); }
    wl_buffer* buffer() const { return buffer_; }
    // Attached and not yet released by the compositor.
    bool isBusy() const { return busy_; }
    void setBusy() { busy_ = true; }

private:
    WaylandShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool busy_ = false;
};

} // namespace fernlow::platform
