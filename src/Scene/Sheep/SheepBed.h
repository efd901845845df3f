#pragma once

#include "SceneBase/Vector.h"
#include "Scene/Sheep/BedroomRoom.h"

namespace fernlow::scene {

// A sheep's bed in the Christmas-Eve bedroom, kept whole in the sheep.
struct SheepBed {
    int slot = 0;
    float2 feet;       // uv of the sleeper's feet
    float scale = 0;   // the sleeper's size as a fraction of the view height
    float heading = 0;
    float scarf = 0;
    float depth = 0;
    bool awake = false;
    float alertness = 0;

    // A slot outside 0 to 3 is a programming error.
    SheepBed(int slot, const BedroomRoom& room);
    void step(float dt);
    // The stir of the sleeper: (slot + 1, a quick stir, two slow breaths).
    float4 motion(double seconds, float seed) const;

    friend bool operator==(const SheepBed&, const SheepBed&) = default;
};

} // namespace fernlow::scene
