/*
 * Seeds a sheep's first skip from its own seed and works out its size and height off the ground.
 */
#include "Scene/Sheep/Sheep.h"

#include <algorithm>

namespace fernlow::scene {

Sheep::Sheep(int id, float2 pos, float heading, float seed, float timer, double born, bool lamb)
    : id(id), pos(pos), heading(heading), timer(timer), seed(seed), born(born) {
    skip.remaining = lamb ? seed * 0.65f + 0.38f : seed * 5.6f + 1.2f;
    skip.variation = seed;
    skip.lamb = lamb;
}

float Sheep::sizeFactor() const { return framingScale * (skip.lamb ? seed * 0.055f + 0.62f : 1); }

float Sheep::elevation() const {
    float lift = 0;
    if (skip.phase > 0.2f && skip.phase < 0.8f) {
        const float q = (skip.phase - 0.2f) / 0.6f;
        // The parabola peaks at 1 when phase is 0.5, so a grown sheep with variation 0.5 rises
        // 0.115 + 0.026 = 0.141.
        lift = 4 * q * (1 - q) * ((skip.lamb ? 0.175f : 0.115f) + skip.variation * 0.052f);
    }
    return std::max(hop, lift);
}

} // namespace fernlow::scene
