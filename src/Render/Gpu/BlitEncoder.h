#pragma once

#include <cstddef>

namespace fernlow::render {

class Buffer;
class CommandBuffer;
class Texture;

// Copies and mip generation.
class BlitEncoder {
public:
    ~BlitEncoder();
    BlitEncoder(const BlitEncoder&) = delete;
    BlitEncoder& operator=(const BlitEncoder&) = delete;

    // Fills every level below the first from the first.
    void generateMipmaps(const Texture& texture);
    // Copies a region of one level into another texture of a compatible format; (x, y) is a top-left corner.
    void copy(const Texture& source, int sourceLevel, int sourceX, int sourceY, int width, int height,
              const Texture& destination, int destinationLevel, int destinationX, int destinationY);
    void copy(const Buffer& source, std::size_t sourceOffset, const Buffer& destination, std::size_t destinationOffset,
              std::size_t length);
    // Makes GPU writes visible to the processor's read-back. GL keeps textures coherent, so nothing is needed;
    // kept so that a pass written for managed memory reads the same everywhere.
    void synchronize(const Texture&) {}
    void endEncoding();

private:
    friend class CommandBuffer;
    explicit BlitEncoder(CommandBuffer& owner) : owner_(owner) {}

    CommandBuffer& owner_;
    bool ended_ = false;
};

} // namespace fernlow::render
