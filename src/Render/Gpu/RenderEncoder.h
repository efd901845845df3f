#pragma once

#include "Render/Gpu/DepthState.h"
#include "Render/Gpu/RenderPassDescriptor.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fernlow::render {

class Buffer;
class CommandBuffer;
class RenderPipeline;
class Texture;

enum class PrimitiveType { point, line, lineStrip, triangle, triangleStrip };
enum class CullMode { none, front, back };

// The draws of one render pass. Opening it binds a framebuffer of the pass's attachments, sized to the first one,
// and applies their load actions; endEncoding applies the store actions (resolves, discards). State set here lasts
// until the pass ends: the pipeline, depth state, bindings, scissor and blend colour start afresh with every pass.
//
// Buffers and textures are bound per stage and index, as the passes describe them; see Bindings for where the
// indices land. Bytes are copied into a small buffer of their own, which lives until the pass ends.
class RenderEncoder {
public:
    ~RenderEncoder();
    RenderEncoder(const RenderEncoder&) = delete;
    RenderEncoder& operator=(const RenderEncoder&) = delete;

    void setPipeline(const RenderPipeline& pipeline);
    void setDepthState(DepthState state);
    void setCullMode(CullMode mode);
    // x, y is the top-left corner in pixels of the target.
    void setScissor(int x, int y, int width, int height);
    void setViewport(float x, float y, float width, float height);
    void setBlendColor(float red, float green, float blue, float alpha);
    void setDepthBias(float bias, float slopeScale, float clamp);

    void setVertexBuffer(const Buffer* buffer, std::size_t offset, int index);
    void setFragmentBuffer(const Buffer* buffer, std::size_t offset, int index);
    void setVertexBytes(const void* bytes, std::size_t length, int index);
    void setFragmentBytes(const void* bytes, std::size_t length, int index);
    void setVertexTexture(const Texture* texture, int index);
    void setFragmentTexture(const Texture* texture, int index);
    // Per-instance attributes for the draws that follow: `vec4Count` vec4 of floats at locations 0 onwards, read
    // from consecutive records of the buffer (16 bytes a vec4); nullptr takes them away. A software rasteriser
    // fetches attributes in bulk, where each storage-buffer read of a vertex stage is a gather of its own.
    void setInstanceAttributes(const Buffer* buffer, int vec4Count);

    void drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount, int instanceCount = 1,
                        int baseInstance = 0);
    // Indices are 32-bit unsigned, read from the buffer from the given byte offset.
    void drawIndexedPrimitives(PrimitiveType type, int indexCount, const Buffer& indices, std::size_t offset,
                               int instanceCount = 1, int baseInstance = 0);

    // A draw whose vertex count, instance count, first vertex and first instance (four 32-bit words) a compute pass
    // wrote into the buffer at that offset. The first instance the vertex stages see is 0.
    void drawPrimitivesIndirect(PrimitiveType type, const Buffer& arguments, std::size_t offset);

    void endEncoding();

    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }

private:
    friend class CommandBuffer;
    RenderEncoder(CommandBuffer& owner, RenderPassDescriptor pass, unsigned framebuffer, unsigned vertexArray,
                  int width, int height);

    void bindBuffer(int binding, const Buffer* buffer, std::size_t offset);
    void bindBytes(int binding, const void* bytes, std::size_t length);
    void bindTexture(int unit, const Texture* texture);
    void requirePipeline() const;

    CommandBuffer& owner_;
    RenderPassDescriptor pass_;
    unsigned framebuffer_;
    unsigned vertexArray_;
    int width_;
    int height_;
    const RenderPipeline* pipeline_ = nullptr;
    int baseInstanceSent_ = -1;
    int instanceAttributes_ = 0;
    std::vector<unsigned> transientBuffers_;
    bool ended_ = false;
};

} // namespace fernlow::render
