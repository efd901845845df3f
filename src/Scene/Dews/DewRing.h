#pragma once

#include "SceneBase/Vector.h"

#include <cstddef>
#include <vector>

namespace fernlow::scene {

// Where the friends' drops stand when the dew cluster fans out around the user's sheep. Points here have y
// upwards, as the ring of sheep actions lays its items out; the cluster flips them into the scene's points.
struct DewRing {
    // A rectangle by its lower-left corner and its size.
    struct Box {
        float2 origin;
        float2 size;
    };

    float2 center;
    float radius = 0;
    std::vector<float> angles; // radians, one per drop, counter-clockwise from the right

    // The drops spread evenly over an arc above the sheep, turned (and, near a corner, moved off the sheep) so that
    // every drop stays inside the safe box and out of the boxes to avoid where it can.
    static DewRing make(std::size_t count, float2 sheep, float sheepHalf, float base, Box safe,
                        const std::vector<Box>& avoid);
};

} // namespace fernlow::scene
