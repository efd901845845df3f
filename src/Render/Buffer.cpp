/*
 * Unmaps a mapped GL buffer before deleting it, and hands out its mapped memory; without a mapping
 * that is fatal.
 */
#include "Render/Buffer.h"

#include "Render/Gl.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

Buffer::~Buffer() {
    if (mapped_) glUnmapNamedBuffer(id_);
    glDeleteBuffers(1, &id_);
}

void* Buffer::contents() const {
    if (!mapped_) platform::fatal("buffer \"" + label_ + "\" is private to the GPU and has no contents");
    return mapped_;
}

} // namespace fernlow::render
