#pragma once

#include "Scene/Base/Vector.h"

#include <cstdint>

namespace fernlow::scene {

// One sheep's deterministic home and walk in a shared flock room: every member's machine derives the same path from
// the room's seed, so the flock stands and walks alike everywhere. The layout, the placed sheep's paths and the
// pose at a shared time come with the shared flock of the scene.
struct FlockPath {
    // The flock key: 0 to 55 for the room's own flock, the placement key (2^32 and above) for a placed sheep.
    std::uint64_t id = 0;
    float2 home;
    std::uint64_t seed = 0;
    float variation = 0;
    bool lamb = false;
    float radius = 0;

    friend bool operator==(const FlockPath&, const FlockPath&) = default;
};

} // namespace fernlow::scene
