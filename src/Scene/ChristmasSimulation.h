#pragma once

#include "Scene/QuietScene.h"

namespace fernlow::scene {

// The snow scene of a christmas theme, with its fir tree. Its sky, tree, snowball and snowfall come with the
// seasonal scenes; until then it shows the theme's sky and meadow with no creatures.
class ChristmasSimulation final : public QuietScene {
public:
    ChristmasSimulation(float2 size, const Theme& theme, std::uint64_t seed)
        : QuietScene(size, theme, seed, "snow scene (no creatures)") {}
};

} // namespace fernlow::scene
