/*
 * Runs one render pass directly against GL state. The constructor binds the framebuffer, carries
 * out the load actions and sets a known starting state; the setters and draws then issue GL calls
 * at once, and endEncoding resolves, discards and cleans up. The context must therefore be current
 * from construction to the end of the pass. A pipeline has to be set before the first draw, and
 * the encoder deletes the framebuffer and vertex array it was given.
 */
#include "Render/Gpu/RenderEncoder.h"

#include "Render/Gpu/Bindings.h"
#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/Texture.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

namespace {

// None of these switches has a default label, so a compiler can warn when a new enumerator lacks a
// case. The return after the switch serves values outside the enum.
GLenum blendFactor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::zero: return GL_ZERO;
    case BlendFactor::one: return GL_ONE;
    case BlendFactor::sourceColor: return GL_SRC_COLOR;
    case BlendFactor::oneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::sourceAlpha: return GL_SRC_ALPHA;
    case BlendFactor::oneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::destinationColor: return GL_DST_COLOR;
    case BlendFactor::oneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::destinationAlpha: return GL_DST_ALPHA;
    case BlendFactor::oneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::blendColor: return GL_CONSTANT_COLOR;
    case BlendFactor::oneMinusBlendColor: return GL_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::blendAlpha: return GL_CONSTANT_ALPHA;
    case BlendFactor::oneMinusBlendAlpha: return GL_ONE_MINUS_CONSTANT_ALPHA;
    }
    return GL_ONE;
}

GLenum blendOperation(BlendOperation operation) {
    switch (operation) {
    case BlendOperation::add: return GL_FUNC_ADD;
    case BlendOperation::subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::reverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::min: return GL_MIN;
    case BlendOperation::max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum compareFunction(CompareFunction compare) {
    switch (compare) {
    case CompareFunction::never: return GL_NEVER;
    case CompareFunction::less: return GL_LESS;
    case CompareFunction::equal: return GL_EQUAL;
    case CompareFunction::lessEqual: return GL_LEQUAL;
    case CompareFunction::greater: return GL_GREATER;
    case CompareFunction::notEqual: return GL_NOTEQUAL;
    case CompareFunction::greaterEqual: return GL_GEQUAL;
    case CompareFunction::always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLenum primitiveMode(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::point: return GL_POINTS;
    case PrimitiveType::line: return GL_LINES;
    case PrimitiveType::lineStrip: return GL_LINE_STRIP;
    case PrimitiveType::triangle: return GL_TRIANGLES;
    case PrimitiveType::triangleStrip: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// This and keepsSamples are independent questions: storeAndMultisampleResolve answers yes to both,
// while multisampleResolve is resolved and its samples are then discarded.
bool resolves(StoreAction action) {
    return action == StoreAction::multisampleResolve || action == StoreAction::storeAndMultisampleResolve;
}

bool keepsSamples(StoreAction action) {
    return action == StoreAction::store || action == StoreAction::storeAndMultisampleResolve;
}

// Checks the slot as the caller counts it, before a stage's base is added. An index of stageSlots
// or more would otherwise reach bindings beyond that stage's range.
void checkIndex(int index, const char* what) {
    if (index < 0 || index >= Bindings::stageSlots) {
        platform::fatal(std::string(what) + " index " + std::to_string(index) + " is out of range");
    }
}

} // namespace

RenderEncoder::RenderEncoder(CommandBuffer& owner, RenderPassDescriptor pass, unsigned framebuffer,
                             unsigned vertexArray, int width, int height)
    : owner_(owner), pass_(std::move(pass)), framebuffer_(framebuffer), vertexArray_(vertexArray), width_(width),
      height_(height) {
    // endEncoding pops the debug group under the same test on the label; the two conditions must
    // stay alike or the group stack goes out of balance.
    if (!pass_.label.empty()) {
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(pass_.label.size()), pass_.label.data());
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glBindVertexArray(vertexArray_);
    glViewport(0, 0, width_, height_);
    // Clears obey the masks and the scissor, so both are opened first.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);

    std::vector<GLenum> discarded;
    for (std::size_t i = 0; i < pass_.colorAttachments.size(); ++i) {
        const RenderPassColorAttachment& attachment = pass_.colorAttachments[i];
        // An empty slot is skipped but still counted, so with slot 0 empty, the texture in slot 1
        // is cleared as draw buffer 1.
        if (!attachment.texture) continue;
        if (attachment.load == LoadAction::clear) {
            glClearNamedFramebufferfv(framebuffer_, GL_COLOR, static_cast<GLint>(i), attachment.clearColor.data());
        } else if (attachment.load == LoadAction::dontCare) {
            discarded.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
        }
    }
    const bool depth = pass_.depthAttachment && pass_.depthAttachment->texture;
    if (depth) {
        if (pass_.depthAttachment->load == LoadAction::clear) {
            glClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &pass_.depthAttachment->clearDepth);
        } else if (pass_.depthAttachment->load == LoadAction::dontCare) {
            discarded.push_back(GL_DEPTH_ATTACHMENT);
        }
    }
    // Invalidating leaves the contents undefined, so it has to happen before the first draw.
    // Attachments whose action is neither clear nor dontCare are left as they are.
    if (!discarded.empty()) {
        glInvalidateNamedFramebufferData(framebuffer_, static_cast<GLsizei>(discarded.size()), discarded.data());
    }

    // The state every pass starts from: depth compared always and not written, no blending, no culling, no bias.
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Closed only now: with the mask off, the depth clear above would have changed nothing.
    glDepthMask(GL_FALSE);
    // Blend switches are kept per draw buffer and outlive a pass. The minimum of 1 resets buffer 0
    // even in a pass with depth alone.
    for (std::size_t i = 0; i < std::max<std::size_t>(pass_.colorAttachments.size(), 1); ++i) {
        glDisablei(GL_BLEND, static_cast<GLuint>(i));
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBlendColor(0, 0, 0, 0);
}

// Ends a pass the caller left open. As endEncoding calls back into the owner, the command buffer
// must still exist at this point.
RenderEncoder::~RenderEncoder() {
    if (!ended_) endEncoding();
}

// Compares the pipeline with the pass before any GL call: attachment count, each colour format,
// depth format and sample count. It then sets the program and blending only; depth, cull, bias and
// scissor state carry over from one pipeline to the next. The encoder keeps a pointer, so the
// pipeline must outlive the draws that use it.
void RenderEncoder::setPipeline(const RenderPipeline& pipeline) {
    const RenderPipelineDescriptor& descriptor = pipeline.descriptor();
    auto mismatch = [&](const std::string& why) {
        platform::fatal("pipeline \"" + pipeline.label() + "\" does not fit the pass: " + why);
    };
    if (descriptor.colorAttachments.size() != pass_.colorAttachments.size()) mismatch("colour attachment count");
    // Overwritten by each texture met, with depth last, so the depth texture's count is the one
    // compared when there is one.
    int passSamples = 0;
    for (std::size_t i = 0; i < pass_.colorAttachments.size(); ++i) {
        const auto& texture = pass_.colorAttachments[i].texture;
        if (!texture) continue;
        passSamples = texture->sampleCount();
        if (texture->format() != descriptor.colorAttachments[i].format) {
            mismatch("colour attachment " + std::to_string(i) + " is " +
                     std::string(pixelFormatInfo(texture->format()).name));
        }
    }
    const bool passDepth = pass_.depthAttachment && pass_.depthAttachment->texture;
    if (passDepth) {
        passSamples = pass_.depthAttachment->texture->sampleCount();
        if (descriptor.depthFormat != pass_.depthAttachment->texture->format()) mismatch("depth format");
    } else if (descriptor.depthFormat) {
        mismatch("the pass has no depth attachment");
    }
    if (passSamples != descriptor.sampleCount) mismatch("sample count " + std::to_string(passSamples));

    glUseProgram(pipeline.program());
    for (std::size_t i = 0; i < descriptor.colorAttachments.size(); ++i) {
        const BlendState& blend = descriptor.colorAttachments[i].blend;
        const auto buffer = static_cast<GLuint>(i);
        // Blending has to be switched off explicitly, since the previous pipeline may have left it
        // on for this buffer.
        if (!blend.enabled) {
            glDisablei(GL_BLEND, buffer);
            continue;
        }
        glEnablei(GL_BLEND, buffer);
        glBlendEquationSeparatei(buffer, blendOperation(blend.colorOperation), blendOperation(blend.alphaOperation));
        glBlendFuncSeparatei(buffer, blendFactor(blend.sourceColor), blendFactor(blend.destinationColor),
                             blendFactor(blend.sourceAlpha), blendFactor(blend.destinationAlpha));
    }
    pipeline_ = &pipeline;
}

// Without a depth attachment this does nothing. With one, the constructor has already enabled the
// depth test, which GL also needs for depth writes; a pass that wants only writes therefore uses
// compare always.
void RenderEncoder::setDepthState(DepthState state) {
    if (!pass_.depthAttachment || !pass_.depthAttachment->texture) return;
    glDepthFunc(compareFunction(state.compare));
    glDepthMask(state.write ? GL_TRUE : GL_FALSE);
}

void RenderEncoder::setCullMode(CullMode mode) {
    if (mode == CullMode::none) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(mode == CullMode::front ? GL_FRONT : GL_BACK);
}

void RenderEncoder::setScissor(int x, int y, int width, int height) {
    // Window rows count from the target's first row in memory, its top row: no flip.
    glEnable(GL_SCISSOR_TEST);
    // GL rejects a negative size and would keep the old rectangle. A width of -5 becomes 0
    // instead, and nothing is drawn. The scissor stays on until endEncoding.
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
}

// The indexed call takes floats, so fractional origins and sizes reach GL, whereas glViewport
// takes integers.
void RenderEncoder::setViewport(float x, float y, float width, float height) {
    glViewportIndexedf(0, x, y, width, height);
}

void RenderEncoder::setBlendColor(float red, float green, float blue, float alpha) {
    glBlendColor(red, green, blue, alpha);
}

// The bias is on when either bias or slopeScale is non-zero; a clamp alone does not enable it. GL
// takes the slope factor first and the constant second, the reverse of the order here.
void RenderEncoder::setDepthBias(float bias, float slopeScale, float clamp) {
    if (bias == 0 && slopeScale == 0) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    std::shared_ptr<const GPU> gpu = owner_.gpu_.lock();
    // The clamping entry point is used only if the GPU still exists and has one; otherwise the
    // offset is applied without the clamp.
    if (gpu && gpu->capabilities().polygonOffsetClamp) {
        auto offsetClamp = reinterpret_cast<PFNGLPOLYGONOFFSETCLAMPPROC>(gpu->capabilities().polygonOffsetClamp);
        offsetClamp(slopeScale, bias, clamp);
    } else {
        glPolygonOffset(slopeScale, bias);
    }
}

// Binds from the offset to the buffer's end, and null clears the binding. The offset must lie
// below the length, because GL refuses an empty range. With an alignment of 16 and a length of 64,
// offset 48 binds the last 16 bytes, while 40 is fatal because it leaves a remainder of 8.
void RenderEncoder::bindBuffer(int binding, const Buffer* buffer, std::size_t offset) {
    if (!buffer) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), 0);
        return;
    }
    std::shared_ptr<const GPU> gpu = owner_.gpu_.lock();
    const auto alignment = static_cast<std::size_t>(gpu ? gpu->capabilities().storageBufferOffsetAlignment : 16);
    if (offset >= buffer->length() || offset % alignment != 0) {
        platform::fatal("buffer \"" + buffer->label() + "\" bound at offset " + std::to_string(offset) +
                        ", which is past its end or not a multiple of " + std::to_string(alignment));
    }
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), buffer->id(),
                      static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(buffer->length() - offset));
}

// Copies the bytes into a new buffer, so the caller's memory can be reused on return. Each call
// makes one more buffer, kept until endEncoding because later draws in the pass may read it.
void RenderEncoder::bindBytes(int binding, const void* bytes, std::size_t length) {
    if (!bytes || length == 0) platform::fatal("no bytes to bind at binding " + std::to_string(binding));
    GLuint id = 0;
    glCreateBuffers(1, &id);
    glNamedBufferStorage(id, static_cast<GLsizeiptr>(length), bytes, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), id);
    transientBuffers_.push_back(id);
}

void RenderEncoder::bindTexture(int unit, const Texture* texture) {
    glBindTextureUnit(static_cast<GLuint>(unit), texture ? texture->id() : 0);
}

// GL has one set of storage bindings for all stages, so each stage gets its own base: vertex index
// 2 becomes vertexBufferBase + 2. The fragment setters and the textures are mapped in the same
// way.
void RenderEncoder::setVertexBuffer(const Buffer* buffer, std::size_t offset, int index) {
    checkIndex(index, "vertex buffer");
    bindBuffer(Bindings::vertexBufferBase + index, buffer, offset);
}

void RenderEncoder::setFragmentBuffer(const Buffer* buffer, std::size_t offset, int index) {
    checkIndex(index, "fragment buffer");
    bindBuffer(Bindings::fragmentBufferBase + index, buffer, offset);
}

// Uses the same bindings as setVertexBuffer, so whichever of the two was called last for an index
// wins.
void RenderEncoder::setVertexBytes(const void* bytes, std::size_t length, int index) {
    checkIndex(index, "vertex buffer");
    bindBytes(Bindings::vertexBufferBase + index, bytes, length);
}

void RenderEncoder::setFragmentBytes(const void* bytes, std::size_t length, int index) {
    checkIndex(index, "fragment buffer");
    bindBytes(Bindings::fragmentBufferBase + index, bytes, length);
}

void RenderEncoder::setVertexTexture(const Texture* texture, int index) {
    checkIndex(index, "vertex texture");
    bindTexture(Bindings::vertexTextureBase + index, texture);
}

void RenderEncoder::setFragmentTexture(const Texture* texture, int index) {
    checkIndex(index, "fragment texture");
    bindTexture(Bindings::fragmentTextureBase + index, texture);
}

void RenderEncoder::requirePipeline() const {
    if (!pipeline_) platform::fatal("a draw in pass \"" + pass_.label + "\" has no pipeline");
}

void RenderEncoder::drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount, int instanceCount,
                                   int baseInstance) {
    // Comes before the test for empty counts, so even a draw of nothing is fatal without a
    // pipeline.
    requirePipeline();
    if (vertexCount <= 0 || instanceCount <= 0) return;
    // gl_InstanceID starts at 0 whatever the base instance, so the base is also handed over as a
    // uniform. A negative location means there is none to set. The value stays in the program,
    // hence it is written anew for each draw.
    if (pipeline_->baseInstanceLocation() >= 0) {
        glProgramUniform1i(pipeline_->program(), pipeline_->baseInstanceLocation(), baseInstance);
    }
    glDrawArraysInstancedBaseInstance(primitiveMode(type), vertexStart, vertexCount, instanceCount,
                                      static_cast<GLuint>(baseInstance));
}

void RenderEncoder::drawIndexedPrimitives(PrimitiveType type, int indexCount, const Buffer& indices,
                                          std::size_t offset, int instanceCount, int baseInstance) {
    requirePipeline();
    if (indexCount <= 0 || instanceCount <= 0) return;
    if (pipeline_->baseInstanceLocation() >= 0) {
        glProgramUniform1i(pipeline_->program(), pipeline_->baseInstanceLocation(), baseInstance);
    }
    // The index buffer is part of the vertex array's state, not of the draw call, so it is
    // attached before each indexed draw.
    glVertexArrayElementBuffer(vertexArray_, indices.id());
    // The offset is in bytes and the indices are 32-bit: an offset of 12 skips three of them.
    glDrawElementsInstancedBaseInstance(primitiveMode(type), indexCount, GL_UNSIGNED_INT,
                                        reinterpret_cast<const void*>(offset), instanceCount,
                                        static_cast<GLuint>(baseInstance));
}

// Feeds per-instance data as consecutive vec4 attributes from location 0. The earlier attributes
// are disabled first, or going from three to one would leave two still reading the buffer. A null
// buffer or a count of 0 leaves none enabled.
void RenderEncoder::setInstanceAttributes(const Buffer* buffer, int vec4Count) {
    for (int i = 0; i < instanceAttributes_; ++i) glDisableVertexArrayAttrib(vertexArray_, static_cast<GLuint>(i));
    instanceAttributes_ = 0;
    if (!buffer || vec4Count <= 0) {
        glVertexArrayVertexBuffer(vertexArray_, 0, 0, 0, 16);
        return;
    }
    // With a count of 3 the stride is 48 bytes, and locations 0, 1 and 2 read at 0, 16 and 32. The
    // divisor of 1 moves on one record per instance, not per vertex.
    glVertexArrayVertexBuffer(vertexArray_, 0, buffer->id(), 0, 16 * vec4Count);
    glVertexArrayBindingDivisor(vertexArray_, 0, 1);
    for (int i = 0; i < vec4Count; ++i) {
        const auto location = static_cast<GLuint>(i);
        glVertexArrayAttribFormat(vertexArray_, location, 4, GL_FLOAT, GL_FALSE, static_cast<GLuint>(16 * i));
        glVertexArrayAttribBinding(vertexArray_, location, 0);
        glEnableVertexArrayAttrib(vertexArray_, location);
    }
    instanceAttributes_ = vec4Count;
}

// The counts lie in the arguments buffer, so they cannot be tested for zero here as in the direct
// draws. The offset is in bytes.
void RenderEncoder::drawPrimitivesIndirect(PrimitiveType type, const Buffer& arguments, std::size_t offset) {
    requirePipeline();
    if (pipeline_->baseInstanceLocation() >= 0) {
        // Overwrites the base that an earlier direct draw may have left in the program.
        glProgramUniform1i(pipeline_->program(), pipeline_->baseInstanceLocation(), 0);
    }
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, arguments.id());
    glDrawArraysIndirect(primitiveMode(type), reinterpret_cast<const void*>(offset));
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void RenderEncoder::endEncoding() {
    if (ended_) return;
    // Set before the work starts, so a second call, or the destructor after an explicit one,
    // returns at once.
    ended_ = true;
    // Blits obey the scissor; one left from the last draw would cut the resolve down to its
    // rectangle.
    glDisable(GL_SCISSOR_TEST);

    std::vector<GLenum> discarded;
    for (std::size_t i = 0; i < pass_.colorAttachments.size(); ++i) {
        const RenderPassColorAttachment& attachment = pass_.colorAttachments[i];
        if (!attachment.texture) continue;
        const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (resolves(attachment.store)) {
            // The resolve goes through two short-lived framebuffers holding one attachment each,
            // so the pass's own framebuffer keeps its draw buffers. Source and destination
            // rectangles are equal, as a multisample blit must not scale.
            GLuint read = 0, draw = 0;
            glCreateFramebuffers(1, &read);
            glCreateFramebuffers(1, &draw);
            glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, attachment.texture->id(), attachment.level);
            glNamedFramebufferTexture(draw, GL_COLOR_ATTACHMENT0, attachment.resolveTexture->id(),
                                      attachment.resolveLevel);
            glNamedFramebufferReadBuffer(read, GL_COLOR_ATTACHMENT0);
            glNamedFramebufferDrawBuffer(draw, GL_COLOR_ATTACHMENT0);
            glBlitNamedFramebuffer(read, draw, 0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                                   GL_NEAREST);
            glDeleteFramebuffers(1, &read);
            glDeleteFramebuffers(1, &draw);
        }
        // Only collected here: the samples are invalidated after the loop, when the resolves have
        // read them.
        if (!keepsSamples(attachment.store)) discarded.push_back(point);
    }
    if (pass_.depthAttachment && pass_.depthAttachment->texture && !keepsSamples(pass_.depthAttachment->store)) {
        discarded.push_back(GL_DEPTH_ATTACHMENT);
    }
    if (!discarded.empty()) {
        glInvalidateNamedFramebufferData(framebuffer_, static_cast<GLsizei>(discarded.size()), discarded.data());
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    if (!transientBuffers_.empty()) {
        // GL keeps the storage until the draws already issued have finished with it, so the names
        // can go now.
        glDeleteBuffers(static_cast<GLsizei>(transientBuffers_.size()), transientBuffers_.data());
    }
    if (!pass_.label.empty()) glPopDebugGroup();
    // Comes last, when the pass's bindings, objects and debug group are gone and the owner can go
    // on.
    owner_.endEncoder();
}

} // namespace fernlow::render
