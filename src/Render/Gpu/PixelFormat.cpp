/*
 * Looks up the GL formats, texel size and flags of a pixel format in a constant table indexed by
 * the enumerator's value.
 */
#include "Render/Gpu/PixelFormat.h"

#include "Render/Gpu/Gl.h"

#include "Platform/Fatal.h"

#include <string>

namespace fernlow::render {

const PixelFormatInfo& pixelFormatInfo(PixelFormat format) {
    // Rows must follow the enumerators' order: bgra8Unorm has value 3 and takes the fourth row. It
    // shares GL_RGBA8 with rgba8Unorm and differs in transfer format alone.
    static const PixelFormatInfo table[] = {
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, "r8Unorm"},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, "rgba8Unorm"},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, true, "rgba8UnormSrgb"},
        {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, "bgra8Unorm"},
        {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, true, "bgra8UnormSrgb"},
        {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, "r16Float"},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, "rg16Float"},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, "rgba16Float"},
        {GL_R32F, GL_RED, GL_FLOAT, 4, false, false, "r32Float"},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, "rgba32Float"},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false, "depth16Unorm"},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false, "depth32Float"},
    };
    auto index = static_cast<std::size_t>(format);
    // A negative value turns into a huge one in the unsigned cast, so this single comparison
    // catches both ends.
    if (index >= std::size(table)) platform::fatal("unknown pixel format " + std::to_string(index));
    return table[index];
}

} // namespace fernlow::render
