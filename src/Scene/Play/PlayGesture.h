#pragma once

#include "Records/PlayEvent.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

// The user's gesture on a friend's sheep while it is pressed; at most one per scene. How it turns into play events
// comes with the live play.
struct PlayGesture {
    float2 start;          // pointer at the press, points
    float width = 18;      // on-screen width of the touched sheep, at least 18 points
    double began = 0;      // scene time of the press
    double sent = 0;       // scene time of the last event sent
    circle::PlayEvent event;
    bool rubbing = false;
    bool dirty = false;
};

} // namespace fernlow::scene
