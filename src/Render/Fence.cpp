/*
 * Owns at most one GL sync object: insert() makes it, while a finished wait, a positive
 * isSignalled() or destruction deletes it. A null sync_ therefore means nothing is pending, and
 * both queries answer true at once.
 */
#include "Render/Fence.h"

#include "Render/Gl.h"

#include <utility>

namespace fernlow::render {

Fence::~Fence() { release(); }

Fence::Fence(Fence&& other) noexcept : sync_(std::exchange(other.sync_, nullptr)) {}

Fence& Fence::operator=(Fence&& other) noexcept {
    if (this != &other) {
        // The mark held so far is deleted first, as overwriting the pointer would leak it.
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

bool Fence::wait() {
    if (!sync_) return true;
    constexpr GLuint64 second = 1'000'000'000;
    // A timeout is neither a pass nor a failure, so the loop simply waits another second.
    while (true) {
        GLenum result = glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT, second);
        if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) break;
        if (result == GL_WAIT_FAILED) {
            release();
            return false;
        }
    }
    release();
    return true;
}

bool Fence::isSignalled() {
    if (!sync_) return true;
    GLint status = GL_UNSIGNALED;
    glGetSynciv(static_cast<GLsync>(sync_), GL_SYNC_STATUS, 1, nullptr, &status);
    // The sync is kept while unsignalled, so the question can be asked again.
    if (status != GL_SIGNALED) return false;
    release();
    return true;
}

} // namespace fernlow::render
