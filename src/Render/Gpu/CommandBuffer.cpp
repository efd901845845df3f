/*
 * Hands out encoders one at a time and follows the buffer from notCommitted through committed to
 * completed or error. commit() places a fence behind the issued commands and registers the buffer
 * with the GPU; waitUntilCompleted() or poll() later finds the fence passed and calls complete(),
 * which runs the handlers and drops the retained objects. Steps taken out of order, such as
 * committing with an open encoder, are fatal.
 */
#include "Render/Gpu/CommandBuffer.h"

#include "Render/Gpu/BlitEncoder.h"
#include "Render/Gpu/ComputeEncoder.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderEncoder.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

namespace {

bool resolves(StoreAction action) {
    return action == StoreAction::multisampleResolve || action == StoreAction::storeAndMultisampleResolve;
}

std::string nameOf(const Texture& texture) {
    return texture.label().empty() ? std::string("(unlabelled texture)") : "\"" + texture.label() + "\"";
}

} // namespace

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer() const {
    // A queue that outlives its GPU yields null, so callers must be ready for it.
    if (gpu_.expired()) return nullptr;
    return std::shared_ptr<CommandBuffer>(new CommandBuffer(gpu_, label_));
}

CommandBuffer::~CommandBuffer() = default;

void CommandBuffer::beginEncoder() {
    if (status_ != Status::notCommitted) platform::fatal("command buffer \"" + label_ + "\" is already committed");
    if (encoding_) platform::fatal("command buffer \"" + label_ + "\" already has an open encoder");
    encoding_ = true;
}

void CommandBuffer::endEncoder() { encoding_ = false; }

std::unique_ptr<RenderEncoder> CommandBuffer::renderEncoder(const RenderPassDescriptor& pass) {
    // Attachments without a texture are left out, as a pass whose target could not be made leaves them.
    int width = 0, height = 0, samples = 0;
    // The first attachment sets the pass's size and sample count, and later ones must match;
    // samples == 0 means none has been seen yet. Sizes are taken at the attached level: level 1 of
    // a 512 by 512 texture fits beside a 256 by 256 depth texture.
    auto fits = [&](const Texture& texture, int level, const char* role) {
        if (!contains(texture.usage(), TextureUsage::renderTarget)) {
            platform::fatal(std::string(role) + " " + nameOf(texture) + " is not made for rendering into");
        }
        int w = texture.widthAt(level), h = texture.heightAt(level);
        if (samples == 0) {
            width = w;
            height = h;
            samples = texture.sampleCount();
        } else if (w != width || h != height || texture.sampleCount() != samples) {
            platform::fatal(std::string(role) + " " + nameOf(texture) +
                            " differs in size or sample count from the pass's other attachments");
        }
    };
    for (const RenderPassColorAttachment& attachment : pass.colorAttachments) {
        if (!attachment.texture) continue;
        fits(*attachment.texture, attachment.level, "colour attachment");
        if (resolves(attachment.store)) {
            const Texture* resolve = attachment.resolveTexture.get();
            if (!resolve) platform::fatal("a multisample resolve has no resolve texture");
            // Runs after fits(), so width and height are already those of the pass. The resolve
            // target must match them at its own level and hold a single sample.
            if (resolve->sampleCount() != 1 || resolve->widthAt(attachment.resolveLevel) != width ||
                resolve->heightAt(attachment.resolveLevel) != height ||
                !contains(resolve->usage(), TextureUsage::renderTarget)) {
                platform::fatal("resolve texture " + nameOf(*resolve) + " does not fit its attachment");
            }
        }
    }
    if (pass.depthAttachment && pass.depthAttachment->texture) {
        if (!pixelFormatInfo(pass.depthAttachment->texture->format()).depth) {
            platform::fatal("depth attachment " + nameOf(*pass.depthAttachment->texture) + " has no depth format");
        }
        fits(*pass.depthAttachment->texture, 0, "depth attachment");
    }
    // No attachment had a texture. Returning before beginEncoder() leaves the command buffer free
    // for another encoder.
    if (samples == 0) return nullptr;

    beginEncoder();
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    std::vector<GLenum> drawBuffers;
    for (std::size_t i = 0; i < pass.colorAttachments.size(); ++i) {
        const RenderPassColorAttachment& attachment = pass.colorAttachments[i];
        const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (attachment.texture) {
            glNamedFramebufferTexture(framebuffer, point, attachment.texture->id(), attachment.level);
            drawBuffers.push_back(point);
        } else {
            // The empty entry keeps later outputs in place: with textures at 0 and 2 the list is
            // attachment 0, none, attachment 2, so fragment output 2 still reaches its own
            // texture.
            drawBuffers.push_back(GL_NONE);
        }
    }
    if (pass.depthAttachment && pass.depthAttachment->texture) {
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, pass.depthAttachment->texture->id(), 0);
    }
    // A depth-only pass must say that it draws no colour, since a new framebuffer object expects
    // colour attachment 0 by default.
    if (drawBuffers.empty()) {
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
    } else {
        glNamedFramebufferDrawBuffers(framebuffer, static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    }
    if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &framebuffer);
        // The encoder slot was taken above and no RenderEncoder will exist to give it back.
        endEncoder();
        return nullptr;
    }
    GLuint vertexArray = 0;
    glCreateVertexArrays(1, &vertexArray);
    return std::unique_ptr<RenderEncoder>(new RenderEncoder(*this, pass, framebuffer, vertexArray, width, height));
}

std::unique_ptr<BlitEncoder> CommandBuffer::blitEncoder() {
    beginEncoder();
    return std::unique_ptr<BlitEncoder>(new BlitEncoder(*this));
}

std::unique_ptr<ComputeEncoder> CommandBuffer::computeEncoder() {
    beginEncoder();
    return std::unique_ptr<ComputeEncoder>(new ComputeEncoder(*this));
}

void CommandBuffer::retain(std::shared_ptr<const void> object) { retained_.push_back(std::move(object)); }

void CommandBuffer::addCompletedHandler(CompletedHandler handler) {
    // A late handler runs at once on the calling thread, since complete() will not run again for
    // this buffer.
    if (status_ == Status::completed || status_ == Status::error) {
        handler(*this);
        return;
    }
    handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    if (status_ != Status::notCommitted) platform::fatal("command buffer \"" + label_ + "\" is committed twice");
    if (encoding_) platform::fatal("command buffer \"" + label_ + "\" is committed with an open encoder");
    // The fence must follow the last command, which the open-encoder check above ensures; placed
    // earlier, it could signal while work is still running.
    fence_.insert();
    status_ = Status::committed;
    if (auto gpu = gpu_.lock()) {
        gpu->track(shared_from_this());
    }
}

void CommandBuffer::waitUntilCompleted() {
    if (status_ == Status::notCommitted) {
        platform::fatal("command buffer \"" + label_ + "\" is waited for before it is committed");
    }
    // Already completed or failed: the handlers have had their turn.
    if (status_ != Status::committed) return;
    // A whole pass of a bake may outlast any frame's limit; only a wait that cannot end is cut short.
    complete(fence_.wait(Fence::noLimit));
}

bool CommandBuffer::poll() {
    // Gives true for a buffer that had finished before, with an error too, and false for one not
    // yet committed.
    if (status_ != Status::committed) return status_ != Status::notCommitted;
    if (!fence_.isSignalled()) return false;
    complete(true);
    return true;
}

void CommandBuffer::complete(bool succeeded) {
    // Keeps this buffer alive while its handlers run, though the GPU lets go of it below.
    auto self = shared_from_this();
    // Set before the handlers run, so a handler that adds another sees it called immediately
    // instead of stored and forgotten.
    status_ = succeeded ? Status::completed : Status::error;
    if (auto gpu = gpu_.lock()) gpu->untrack(this);
    // Moved out so that the loop walks a list nothing else can change.
    auto handlers = std::move(handlers_);
    handlers_.clear();
    for (auto& handler : handlers) handler(*this);
    // Last, so that handlers can still rely on the retained objects.
    retained_.clear();
}

} // namespace fernlow::render
