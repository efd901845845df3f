#pragma once

#include "Render/Gpu/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <string>

namespace fernlow::render {

// What a texture or buffer may be used for. GL does not enforce it; the encoders check render targets against it
// so that a texture made for sampling only is not drawn into by mistake.
enum class TextureUsage : unsigned {
    none = 0,
    shaderRead = 1,
    shaderWrite = 2,
    renderTarget = 4,
};

constexpr TextureUsage operator|(TextureUsage a, TextureUsage b) {
    return static_cast<TextureUsage>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(TextureUsage set, TextureUsage flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

// Where the memory of a texture or buffer lives. Only buffers act on it: shared buffers stay mapped, so the
// processor writes records in place. Textures record it (a GL driver places them itself, and any texture can be
// read back), and memoryless textures are discarded or resolved at the end of each pass.
enum class StorageMode {
    privateGpu,
    shared,
    managed,
    memoryless,
};

enum class TextureType {
    texture2D,
    texture2DMultisample,
};

struct TextureDescriptor {
    TextureType type = TextureType::texture2D;
    PixelFormat format = PixelFormat::rgba8Unorm;
    int width = 1;
    int height = 1;
    int mipLevels = 1;
    int sampleCount = 1;
    TextureUsage usage = TextureUsage::shaderRead;
    StorageMode storage = StorageMode::privateGpu;
    // Empty for the few textures that carry no label.
    std::string label;

    // The levels of a full mip chain down to 1 x 1.
    static int fullMipCount(int width, int height) {
        int largest = std::max({width, height, 1});
        return std::bit_width(static_cast<unsigned>(largest));
    }
};

} // namespace fernlow::render
