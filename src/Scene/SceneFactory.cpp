/*
 * Picks the simulation class for a theme's kind and constructs it with the given size, theme and
 * seed, handing sole ownership to the caller.
 */
#include "Scene/SceneFactory.h"

#include "Scene/ChristmasSimulation.h"
#include "Scene/NightSimulation.h"
#include "Scene/Simulation.h"

namespace fernlow::scene {

std::unique_ptr<LiveScene> makeLiveScene(float2 size, const Theme& theme, std::uint64_t seed) {
    switch (theme.kind) {
    case Theme::Kind::pasture: return std::make_unique<Simulation>(size, theme, seed);
    case Theme::Kind::fireflies: return std::make_unique<NightSimulation>(size, theme, seed);
    case Theme::Kind::christmas: return std::make_unique<ChristmasSimulation>(size, theme, seed);
    }
    // A kind outside the enum falls back to the pasture.
    return std::make_unique<Simulation>(size, theme, seed);
}

} // namespace fernlow::scene
