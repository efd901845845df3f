/*
 * Maps a theme's kind to a concrete scene class and returns it behind the LiveScene interface, so
 * callers need none of the scene headers included here.
 */
#include "Scene/Factory/SceneFactory.h"

#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/SummerNight/NightSimulation.h"
#include "Scene/Pasture/Simulation.h"

namespace fernlow::scene {

std::unique_ptr<LiveScene> makeLiveScene(float2 size, const Theme& theme, std::uint64_t seed,
                                         std::shared_ptr<PastureReports> reports) {
    switch (theme.kind) {
    case Theme::Kind::pasture: return std::make_unique<Simulation>(size, theme, seed, std::move(reports));
    case Theme::Kind::fireflies: return std::make_unique<NightSimulation>(size, theme, seed);
    case Theme::Kind::christmas: return std::make_unique<ChristmasSimulation>(size, theme, seed);
    }
    // Reached only by a kind that matches no case above; the pasture stands in, so the result is
    // never null.
    return std::make_unique<Simulation>(size, theme, seed, std::move(reports));
}

} // namespace fernlow::scene
