/*
 * Condenses a half-float texture into a coarse table of bounds, one entry per grid row and run of
 * columns. The constructor does all the work: it decodes the texels each tile's vertices read and
 * keeps their lowest and highest values. Nothing changes the table afterwards, and unusable input
 * leaves it empty.
 */
#include "Render/Compose/FieldTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::render {

float FieldTiles::half(std::uint16_t bits) {
    const int sign = bits >> 15;
    const int exponent = (bits >> 10) & 0x1F;
    const int mantissa = bits & 0x3FF;
    float value = 0;
    // A subnormal has no hidden bit, so its mantissa counts units of 2^-24. Otherwise 0x400
    // restores that bit: 0x3C00 has exponent 15 and gives 1024 * 2^-10 = 1.
    if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) value = mantissa ? std::numeric_limits<float>::quiet_NaN() : HUGE_VALF;
    else value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return sign ? -value : value;
}

FieldTiles::FieldTiles(std::span<const std::uint16_t> halves, int width, int height, int columns)
    : width_(width), height_(height), columns_(std::max(columns, 1)) {
    if (width <= 0 || height <= 0 || halves.size() < static_cast<std::size_t>(width) * height * 4) return;
    // The grid has width + 1 cells across, divided by the columns and rounded up: width 8 with 4
    // columns gives 12 / 4 = 3 tiles, the last one cell wide.
    across_ = (width + columns_) / columns_;
    rows_ = height + 1;
    tiles_.resize(static_cast<std::size_t>(rows_) * across_);
    constexpr float far = std::numeric_limits<float>::max();
    for (int row = 0; row < rows_; ++row) {
        // Grid row r reads the field between texel rows r - 1 and r (its vertices sit half a row above and below).
        const int top = std::clamp(row - 1, 0, height - 1);
        const int bottom = std::clamp(row, 0, height - 1);
        for (int tile = 0; tile < across_; ++tile) {
            Tile bounds{far, -far, far, -far, far, -far};
            // Grid column c reads the field between texels c - 1 and c.
            const int first = std::clamp(tile * columns_ - 1, 0, width - 1);
            // Neighbouring tiles share texels because they share an edge column: with 4 columns,
            // tile 0 reads texels 0 to 4 and tile 1 reads 3 to 8.
            const int last = std::clamp(tile * columns_ + columns_, 0, width - 1);
            for (int y = top; y <= bottom; ++y) {
                for (int x = first; x <= last; ++x) {
                    const std::uint16_t* texel = &halves[(static_cast<std::size_t>(y) * width + x) * 4];
                    const float gx = half(texel[0]), gz = half(texel[1]), depth = half(texel[2]);
                    // A texel that is no number keeps the tile open to everything.
                    if (!std::isfinite(gx) || !std::isfinite(gz) || !std::isfinite(depth)) {
                        bounds = Tile{-far, far, -far, far, -far, far};
                        // The break leaves only the inner loop; this ends the outer one too, so no
                        // later texel narrows the opened bounds.
                        y = bottom + 1;
                        break;
                    }
                    bounds.lowX = std::min(bounds.lowX, gx);
                    bounds.highX = std::max(bounds.highX, gx);
                    bounds.lowZ = std::min(bounds.lowZ, gz);
                    bounds.highZ = std::max(bounds.highZ, gz);
                    bounds.nearest = std::min(bounds.nearest, depth);
                    bounds.farthest = std::max(bounds.farthest, depth);
                }
            }
            tiles_[static_cast<std::size_t>(row) * across_ + tile] = bounds;
        }
    }
}

} // namespace fernlow::render
