#include "Render/Gpu/Fence.h"

#include "Platform/Log.h"
#include "Render/Gpu/Gl.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace fernlow::render {

namespace {

std::string glErrorText() {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(glGetError()));
    return text;
}

} // namespace

Fence::~Fence() { release(); }

Fence::Fence(Fence&& other) noexcept : sync_(std::exchange(other.sync_, nullptr)) {}

Fence& Fence::operator=(Fence&& other) noexcept {
    if (this != &other) {
        release();
        sync_ = std::exchange(other.sync_, nullptr);
    }
    return *this;
}

void Fence::release() {
    if (sync_) glDeleteSync(static_cast<GLsync>(sync_));
    sync_ = nullptr;
}

void Fence::insert() {
    release();
    sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without a flush the mark may sit in a command queue that nothing submits, and a wait from another context
    // would never end.
    glFlush();
}

bool Fence::wait(std::chrono::steady_clock::duration limit) {
    if (!sync_) return true;
    using Clock = std::chrono::steady_clock;
    const bool bounded = limit != noLimit;
    const Clock::time_point deadline = bounded ? Clock::now() + limit : Clock::time_point::max();
    // Waited in slices, so the limit is kept by this clock and not by how the driver counts a timeout.
    constexpr auto slice = std::chrono::milliseconds(250);
    GLenum result = GL_TIMEOUT_EXPIRED;
    while (true) {
        const auto left =
            bounded ? std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(), slice) : slice;
        result = glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT,
                                  static_cast<GLuint64>(std::chrono::nanoseconds(left).count()));
        if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) {
            release();
            return true;
        }
        // Anything else is GL_WAIT_FAILED or, with no context current, the 0 of a call that reached no driver.
        if (result != GL_TIMEOUT_EXPIRED || (bounded && Clock::now() >= deadline)) break;
    }
    static std::atomic<bool> told = false;
    if (!told.exchange(true)) {
        const std::string why = result == GL_TIMEOUT_EXPIRED
                                    ? "was not passed in time"
                                    : result == GL_WAIT_FAILED
                                          ? "could not be waited for (GL error " + glErrorText() + ")"
                                          : "could not be waited for (no GPU context is current)";
        platform::logError("render", "A GPU fence " + why + "; what waited for it goes on (said only once)");
    }
    release();
    return false;
}

bool Fence::isSignalled() {
    if (!sync_) return true;
    GLint status = GL_UNSIGNALED;
    glGetSynciv(static_cast<GLsync>(sync_), GL_SYNC_STATUS, 1, nullptr, &status);
    if (status != GL_SIGNALED) return false;
    release();
    return true;
}

} // namespace fernlow::render
