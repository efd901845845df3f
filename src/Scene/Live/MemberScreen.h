#pragma once

#include "SceneBase/Vector.h"

namespace fernlow::scene {

// Where a member's sheep is on screen in the current frame; the frame builder records one per shown member sheep,
// and the dews beside the user's sheep are placed from it.
struct MemberScreen {
    float2 feet;      // pixels of the frame from its top left
    float ppm = 0;    // pixels per metre at the sheep
    float squash = 1;
    float hop = 0;    // metres
    float heading = 0;
    float depth = 0;  // metres from the camera

    friend bool operator==(const MemberScreen&, const MemberScreen&) = default;
};

} // namespace fernlow::scene
