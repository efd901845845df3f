#pragma once

#include <cstddef>
#include <string_view>

namespace fernlow::render {

// The texel formats the renderer uses. BGRA formats keep their byte order where bytes cross the processor boundary
// (uploads, read-backs, cache files); inside GL they are RGBA like any other colour format, so shaders read and
// write (r, g, b, a) in every case. sRGB formats decode on sampling and encode on writing and blending.
enum class PixelFormat {
    r8Unorm,
    rgba8Unorm,
    rgba8UnormSrgb,
    bgra8Unorm,
    bgra8UnormSrgb,
    r16Float,
    rg16Float,
    rgba16Float,
    r32Float,
    rgba32Float,
    depth16Unorm,
    depth32Float,
};

struct PixelFormatInfo {
    unsigned internalFormat; // sized GL internal format
    unsigned transferFormat; // GL format of processor-side bytes
    unsigned transferType;   // GL type of processor-side bytes
    std::size_t bytesPerTexel;
    bool depth;
    bool srgb;
    std::string_view name;
};

const PixelFormatInfo& pixelFormatInfo(PixelFormat format);

} // namespace fernlow::render
