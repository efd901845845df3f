#pragma once

#include "SceneBase/Vector.h"

namespace fernlow::scene {

// One soft puff of a cloud. Lengths are sky units (a hundredth of the view height), relative to the cloud's centre.
struct CloudPuff {
    float2 offset;     // negative y is upwards
    float radius = 0;  // current radius
    float rest = 0;    // the radius the puff grows back to
    float target = 0;  // the radius its spring pulls towards
    float vel = 0;     // rate of change of radius, sky units per second
    float depth = 0;   // front-to-back drawing order in [-1, 1)

    friend bool operator==(const CloudPuff&, const CloudPuff&) = default;
};

} // namespace fernlow::scene
