#pragma once

#include "Render/Bake/LiveBlades.h"
#include "Render/Gpu/Texture.h"
#include "Render/Bake/TreeLayer.h"

#include <memory>
#include <optional>

namespace fernlow::render {

// One finished plate set: what the compositor draws under every frame of a scene of one size and theme. Made by the
// baker or by the plate cache and handed around by value; nothing in it changes after it is made, so its textures
// and live blades are shared between copies and read from any thread.
struct Meadow {
    // Colour plate, BGRA 8-bit sRGB at the plate size ("plate"). Alpha is how much the baked foreground covers the
    // live blades: 1 where the plate must win over them.
    std::shared_ptr<Texture> plate;
    // RGBA 16-bit float, up to three mip levels ("plate.field"): per cell the ground x and z in metres, the view depth
    // in metres and the share of direct sunlight.
    std::shared_ptr<Texture> field;
    // First-snow themes only: R 16-bit float at half the plate size, the share of direct sunlight ("plate.direct").
    std::shared_ptr<Texture> sunlight;
    std::shared_ptr<const LiveBlades> blades;
    std::optional<TreeLayer> tree;
    // The plate holds the near grass itself, baked for a compositor that draws no live blades (the flat path). Such
    // a set is stored under its own name, so that neither path is ever handed the other's plate.
    bool holdsLiveZone = false;
    // A rough set resolved from the first passes of a bake that goes on: shown until the finished one comes, never
    // kept in the plate cache, never made into a desktop still.
    bool draft = false;
};

} // namespace fernlow::render
