#pragma once

#include "Render/Gpu/Texture.h"
#include "Render/Bake/TreeBox.h"

#include <memory>

namespace fernlow::render {

// The baked fir tree of the snow scene: its picture (BGRA 8-bit sRGB, premultiplied, the box's size, "plate.tree")
// and where it sits in the plate.
struct TreeLayer {
    std::shared_ptr<Texture> texture;
    TreeBox box;
};

} // namespace fernlow::render
