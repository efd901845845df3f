#pragma once

#include "Render/Gpu/Fence.h"
#include "Render/Gpu/RenderPassDescriptor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fernlow::render {

class BlitEncoder;
class ComputeEncoder;
class GPU;
class RenderEncoder;

// A unit of GPU work with a completion. GL runs commands in the order they are issued, so encoders issue theirs at
// once and the command buffer is the bookkeeping around them: one encoder open at a time, a fence at commit, and
// the completion handlers, which run on the thread that waits for the buffer or polls the GPU
// (GPU::pollCompletions), since GL has no completion thread of its own.
class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    enum class Status { notCommitted, committed, completed, error };
    using CompletedHandler = std::function<void(CommandBuffer&)>;

    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    const std::string& label() const { return label_; }
    Status status() const { return status_; }

    // An encoder for one render pass, or null when its attachments cannot form a framebuffer. Attachments are
    // checked against the pass's rules (render-target usage, matching sizes and sample counts); breaking them is a
    // programming error.
    std::unique_ptr<RenderEncoder> renderEncoder(const RenderPassDescriptor& pass);
    std::unique_ptr<BlitEncoder> blitEncoder();
    std::unique_ptr<ComputeEncoder> computeEncoder();

    // Keeps an object alive until the buffer completes, for data the GPU reads after the caller let go of it.
    void retain(std::shared_ptr<const void> object);
    void addCompletedHandler(CompletedHandler handler);

    void commit();
    // Blocks until the GPU has finished everything issued through this buffer, however long that takes, then runs
    // its handlers; the status is an error only when the wait could not be made (no context, a lost one).
    void waitUntilCompleted();

private:
    friend class CommandQueue;
    friend class GPU;
    friend class RenderEncoder;
    friend class BlitEncoder;
    friend class ComputeEncoder;
    CommandBuffer(std::weak_ptr<const GPU> gpu, std::string label) : gpu_(std::move(gpu)), label_(std::move(label)) {}

    void beginEncoder();
    void endEncoder();
    // Checks the fence without waiting; completes the buffer when it is passed. Returns whether it completed.
    bool poll();
    void complete(bool succeeded);

    // Weak: the GPU holds committed buffers until they complete, and the two must not keep each other alive.
    std::weak_ptr<const GPU> gpu_;
    std::string label_;
    Status status_ = Status::notCommitted;
    bool encoding_ = false;
    Fence fence_;
    std::vector<CompletedHandler> handlers_;
    std::vector<std::shared_ptr<const void>> retained_;
};

// Where command buffers come from, named for the work they carry ("bake", the main queue). All queues of one GPU
// feed the one GL command stream, in order.
class CommandQueue {
public:
    CommandQueue(std::weak_ptr<const GPU> gpu, std::string label) : gpu_(std::move(gpu)), label_(std::move(label)) {}

    const std::string& label() const { return label_; }
    std::shared_ptr<CommandBuffer> commandBuffer() const;

private:
    // Weak: the GPU owns its main queue.
    std::weak_ptr<const GPU> gpu_;
    std::string label_;
};

} // namespace fernlow::render
