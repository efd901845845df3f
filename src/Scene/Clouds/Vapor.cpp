/*
 * Copies the sheep's seed and position into its vapour, which keeps no reference to the sheep.
 */
#include "Scene/Clouds/Vapor.h"

#include "Scene/Sheep/Sheep.h"

namespace fernlow::scene {

Vapor::Vapor(float2 pos, float2 foot, float radius, float seed, const Sheep& sheep, float coc)
    : pos(pos), radius(radius), seed(seed), foot(foot), fleeceSeed(sheep.seed), ground(sheep.pos), coc(coc) {}

} // namespace fernlow::scene
