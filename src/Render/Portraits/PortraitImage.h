#pragma once

#include <cstdint>
#include <vector>

namespace fernlow::render {

// A finished portrait as a bitmap: 8-bit RGBA in the sRGB colour space with premultiplied alpha (the colour channels
// already multiplied by alpha), rows top to bottom, four bytes a pixel. It is what a toolkit shows directly (Qt's
// RGBA8888_Premultiplied).
struct PortraitImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const PortraitImage&, const PortraitImage&) = default;
};

} // namespace fernlow::render
