#pragma once

namespace fernlow::render {

// Where the baked fir tree sits in its plate, in plate pixels from the top-left corner, y downwards.
struct TreeBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const TreeBox&, const TreeBox&) = default;
};

} // namespace fernlow::render
