#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fernlow::render {

// What the ground under each tile of the plate grid can be, kept on the processor: a tile is one grid row high and
// a run of grid columns wide (the compositor's tiles), and it holds the bounds of the field texels its vertices read.
// The damage of a frame asks it which tiles a moving cloud shadow or the breeze's step can change, without reading
// anything back from the GPU per frame.
class FieldTiles {
public:
    struct Tile {
        // Ground x and z in metres, view depth in metres, over the texels the tile's vertices read.
        float lowX = 0, highX = 0, lowZ = 0, highZ = 0, nearest = 0, farthest = 0;
    };

    FieldTiles() = default;
    // `halves` is the field's first level: four 16-bit floats a texel (ground x, ground z, view depth, sunlight),
    // rows top first, width x height texels. The grid has height + 1 rows and width + 2 columns, cut into tiles of
    // `columns` columns (the last of a row may be short, sharing its edge column as the compositor's tiles do).
    FieldTiles(std::span<const std::uint16_t> halves, int width, int height, int columns);

    bool empty() const { return tiles_.empty(); }
    int across() const { return across_; }
    // Grid rows: the field's rows and one.
    int rows() const { return rows_; }
    int fieldWidth() const { return width_; }
    int fieldHeight() const { return height_; }
    int columns() const { return columns_; }
    const Tile& at(int row, int tile) const { return tiles_[static_cast<std::size_t>(row) * across_ + tile]; }

    // A 16-bit float as a float (subnormals, infinities and NaN included).
    static float half(std::uint16_t bits);

private:
    int width_ = 0;
    int height_ = 0;
    int columns_ = 1;
    int across_ = 0;
    int rows_ = 0;
    std::vector<Tile> tiles_;
};

} // namespace fernlow::render
