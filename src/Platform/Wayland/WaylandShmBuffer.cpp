#include "Platform/Wayland/WaylandShmBuffer.h"

#include "Platform/Wayland/WaylandDisplay.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fernlow::platform {

WaylandShmBuffer* WaylandShmBuffer::idleOf(std::span<std::unique_ptr<WaylandShmBuffer>> buffers,
                                           WaylandDisplay& display, int width, int height) {
    for (auto& buffer : buffers) {
        if (buffer && (buffer->width() != width || buffer->height() != height)) buffer.reset();
        if (!buffer) {
            auto made = make(display, width, height);
            if (!made) return nullptr;
            buffer = std::move(made).value();
        }
        if (!buffer->isBusy()) return buffer.get();
    }
    return nullptr;
}

Result<std::unique_ptr<WaylandShmBuffer>> WaylandShmBuffer::make(WaylandDisplay& display, int width, int height) {
    if (!display.shm()) return Error("The Wayland compositor offers no shared-memory buffers");
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return Error("no buffer of that size");
    std::unique_ptr<WaylandShmBuffer> made(new WaylandShmBuffer);
    made->width_ = width;
    made->height_ = height;
    made->size_ = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    int fd = ::memfd_create("fernlow-shm", MFD_CLOEXEC);
    if (fd < 0) return Error(std::string("no shared memory: ") + std::strerror(errno));
    if (::ftruncate(fd, static_cast<off_t>(made->size_)) != 0) {
        ::close(fd);
        return Error(std::string("no shared memory of that size: ") + std::strerror(errno));
    }
    made->memory_ = ::mmap(nullptr, made->size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (made->memory_ == MAP_FAILED) {
        made->memory_ = nullptr;
        ::close(fd);
        return Error(std::string("the shared memory cannot be mapped: ") + std::strerror(errno));
    }
    wl_shm_pool* pool = wl_shm_create_pool(display.shm(), fd, static_cast<std::int32_t>(made->size_));
    made->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    static const wl_buffer_listener listener = {
        .release = [](void* data, wl_buffer*) { static_cast<WaylandShmBuffer*>(data)->busy_ = false; },
    };
    wl_buffer_add_listener(made->buffer_, &listener, made.get());
    return made;
}

WaylandShmBuffer::~WaylandShmBuffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (memory_) ::munmap(memory_, size_);
}

} // namespace fernlow::platform
