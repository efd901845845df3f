#pragma once

#include <cstdint>

namespace fernlow::render {

// What a meadow bake depends on besides its theme. Two bakes with equal settings and themes give the same picture, so
// the plate cache names its files after these fields.
struct BakeSettings {
    int width = 0;  // plate width in pixels: the drawable's width
    int height = 0; // plate height in pixels
    int passes = 64;
    std::uint32_t seed = 7;
    // A preview bake: a smaller blade grid and 2048-pixel shadow maps.
    bool gallery = false;

    friend bool operator==(const BakeSettings&, const BakeSettings&) = default;
};

} // namespace fernlow::render
