#pragma once

#include "Platform/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fernlow::render {

// A decoded PNG picture as 8-bit RGBA with straight alpha, rows top to bottom: the layout a texture upload takes.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Pictures larger than this on either side are refused rather than decoded.
    static constexpr int maxSide = 8192;

    static platform::Result<PngImage> decode(std::span<const std::uint8_t> bytes);
};

} // namespace fernlow::render
