#pragma once

#include "Scene/QuietScene.h"

namespace fernlow::scene {

// The summer-night scene of a fireflies theme. Its stars, fireflies and shooting stars come with the seasonal
// scenes; until then it shows the theme's night sky and meadow with no creatures.
class NightSimulation final : public QuietScene {
public:
    NightSimulation(float2 size, const Theme& theme, std::uint64_t seed)
        : QuietScene(size, theme, seed, "fireflies scene (no creatures)") {}
};

} // namespace fernlow::scene
