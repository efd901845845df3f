#pragma once

#include "SceneBase/Vector.h"

namespace fernlow::scene {

class Sheep;

// A puff of vapour rising from a sheep that goes back to the sky. It drifts left and rises, speeding up over its
// first 0.9 s, and lives 2.35 s.
struct Vapor {
    float2 pos;          // points
    float radius = 0;    // sky units
    float age = 0;       // seconds
    float seed = 0;      // [0, 1)
    float2 foot;         // the sheep's screen feet point when it left
    float fleeceSeed = 0; // the sheep's seed
    float2 ground;       // the sheep's ground position
    float coc = 0;       // depth-of-field blur size in points
    float rise = 1;      // 2.4 for a sheep that ascends

    // How long a vapour lives, seconds.
    static constexpr float lifetime = 2.35f;

    Vapor(float2 pos, float2 foot, float radius, float seed, const Sheep& sheep, float coc);
};

} // namespace fernlow::scene
