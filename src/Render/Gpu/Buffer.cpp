/*
 * Ends a GL buffer's life and gives access to its bytes, through the lasting mapping or through a
 * copy that also works for private buffers.
 */
#include "Render/Gpu/Buffer.h"

#include "Render/Gpu/GpuMemoryLedger.h"
#include "Render/Gpu/Gl.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

Buffer::~Buffer() {
    // Only a shared buffer has a mapping to undo.
    if (mapped_) glUnmapNamedBuffer(id_);
    glDeleteBuffers(1, &id_);
    GpuMemoryLedger::remove(this);
}

void* Buffer::contents() const {
    if (!mapped_) platform::fatal("buffer \"" + label_ + "\" is private to the GPU and has no contents");
    return mapped_;
}

std::vector<std::uint8_t> Buffer::read() const {
    std::vector<std::uint8_t> bytes(length_);
    glGetNamedBufferSubData(id_, 0, static_cast<GLsizeiptr>(length_), bytes.data());
    return bytes;
}

} // namespace fernlow::render
