/*
 * Binds storage buffers and textures for compute passes and dispatches them at once. Ending the
 * encoder issues a memory barrier, so that later commands see what the shaders wrote, then deletes
 * the temporary buffers and frees the command buffer's encoder slot. A pipeline must be set before
 * the first dispatch.
 */
#include "Render/Gpu/ComputeEncoder.h"

#include "Render/Gpu/Bindings.h"
#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/Texture.h"

#include "Platform/Fatal.h"

#include <string>

namespace fernlow::render {

ComputeEncoder::~ComputeEncoder() {
    if (!ended_) endEncoding();
}

void ComputeEncoder::setPipeline(const ComputePipeline& pipeline) {
    glUseProgram(pipeline.program());
    pipeline_ = &pipeline;
}

void ComputeEncoder::setBuffer(const Buffer* buffer, std::size_t offset, int index) {
    if (index < 0 || index >= Bindings::stageSlots) platform::fatal("compute buffer index out of range");
    const auto binding = static_cast<GLuint>(Bindings::computeBufferBase + index);
    if (!buffer) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
        return;
    }
    if (offset >= buffer->length()) platform::fatal("buffer \"" + buffer->label() + "\" bound past its end");
    // Binds everything from the offset to the end: a 1024-byte buffer at offset 256 shows the
    // shader 768 bytes, which is also what a runtime-sized array measures.
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, buffer->id(), static_cast<GLintptr>(offset),
                      static_cast<GLsizeiptr>(buffer->length() - offset));
}

void ComputeEncoder::setBytes(const void* bytes, std::size_t length, int index) {
    if (index < 0 || index >= Bindings::stageSlots) platform::fatal("compute buffer index out of range");
    if (!bytes || length == 0) platform::fatal("no bytes to bind for a compute pass");
    GLuint id = 0;
    glCreateBuffers(1, &id);
    // The bytes are copied here, so the caller may reuse its memory as soon as this returns.
    glNamedBufferStorage(id, static_cast<GLsizeiptr>(length), bytes, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(Bindings::computeBufferBase + index), id);
    // Noted for end() to delete, as the dispatches still to come read it.
    transientBuffers_.push_back(id);
}

void ComputeEncoder::setTexture(const Texture* texture, int index) {
    if (index < 0 || index >= Bindings::stageSlots) platform::fatal("compute texture index out of range");
    glBindTextureUnit(static_cast<GLuint>(Bindings::computeTextureBase + index), texture ? texture->id() : 0);
}

void ComputeEncoder::dispatchThreadgroups(int x, int y, int z) {
    if (!pipeline_) platform::fatal("a dispatch has no compute pipeline");
    // An empty grid is skipped, but only after the pipeline check.
    if (x <= 0 || y <= 0 || z <= 0) return;
    glDispatchCompute(static_cast<GLuint>(x), static_cast<GLuint>(y), static_cast<GLuint>(z));
}

void ComputeEncoder::endEncoding() { end(GL_ALL_BARRIER_BITS); }

void ComputeEncoder::endEncodingForDraws() {
    const std::shared_ptr<const GPU> gpu = owner_.gpu_.lock();
    if (gpu && gpu->capabilities().software) {
        end(0);
        return;
    }
    // Covers reads as storage, indirect commands, vertices, indices, uniforms and sampled
    // textures. Results used otherwise, such as by image loads or buffer read-back, need
    // endEncoding().
    end(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
        GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
}

void ComputeEncoder::end(unsigned barrier) {
    if (ended_) return;
    ended_ = true;
    if (barrier != 0) glMemoryBarrier(barrier);
    glUseProgram(0);
    if (!transientBuffers_.empty()) {
        // GL keeps the storage until the dispatches already issued have finished with it.
        glDeleteBuffers(static_cast<GLsizei>(transientBuffers_.size()), transientBuffers_.data());
    }
    owner_.endEncoder();
}

} // namespace fernlow::render
