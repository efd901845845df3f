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
    // Ends dispatches whose writes only later draws and dispatches read, and whose inputs no earlier draw still
    // writes. On Mesa's software rasterisers a dispatch has run to its end when it returns, so no barrier is set:
    // llvmpipe turns any barrier into a wait for everything the context has queued, which on the main thread held
    // the loop behind the frames still being filled.
    void endEncodingForDraws();

private:
    friend class CommandBuffer;
    explicit ComputeEncoder(CommandBuffer& owner) : owner_(owner) {}
    void end(unsigned barrier);

    CommandBuffer& owner_;
    const ComputePipeline* pipeline_ = nullptr;
    std::vector<unsigned> transientBuffers_;
    bool ended_ = false;
};

} // namespace fernlow::render
