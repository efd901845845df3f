#pragma once

#include <cstddef>
#include <vector>

namespace fernlow::render {

class Buffer;
class CommandBuffer;
class ComputePipeline;
class Texture;

// Dispatches of compute functions. Ending the encoder puts a memory barrier behind them, so that any later draw,
// copy or read-back sees what they wrote.
class ComputeEncoder {
public:
    ~ComputeEncoder();
    ComputeEncoder(const ComputeEncoder&) = delete;
    ComputeEncoder& operator=(const ComputeEncoder&) = delete;

    void setPipeline(const ComputePipeline& pipeline);
    void setBuffer(const Buffer* buffer, std::size_t offset, int index);
    void setBytes(const void* bytes, std::size_t length, int index);
    void setTexture(const Texture* texture, int index);
    // Groups of the pipeline's declared size; a group count of 0 dispatches nothing.
    void dispatchThreadgroups(int x, int y = 1, int z = 1);
    void endEncoding();

private:
    friend class CommandBuffer;
    explicit ComputeEncoder(CommandBuffer& owner) : owner_(owner) {}

    CommandBuffer& owner_;
    const ComputePipeline* pipeline_ = nullptr;
    std::vector<unsigned> transientBuffers_;
    bool ended_ = false;
};

} // namespace fernlow::render
