#pragma once

#include <cstdint>

namespace fernlow::scene {

class Simulation;

// The sheepdog. It is built into the pasture but switched off, so no scene ever makes one; its behaviour and pose
// come with the scene play.
class Collie {
public:
    static constexpr bool isEnabled = false;

    bool lively = false;
    bool held = false;

    // Advances the dog; hover tells whether the pointer rests on it.
    void step(float dt, Simulation& scene, bool hover);
    // The dog's walk in a shared room, a pure function of the shared time and the room's seed.
    void sharedStep(float dt, double time, std::uint64_t seed);
};

} // namespace fernlow::scene
