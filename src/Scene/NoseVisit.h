#pragma once

#include "Circle/Records/VisitReason.h"
#include "Scene/Base/Vector.h"

namespace fernlow::scene {

// A sheep at the screen glass. The scene only needs to know that one runs and which sheep it is; the visit's
// timeline, its writing and its pose come with the nose visits.
struct NoseVisit {
    int actor = 0;      // id of the visiting sheep
    double start = 0;   // scene time
    circle::VisitReason reason = circle::VisitReason::hello;
    float2 origin;      // ground point the sheep starts from, metres
    float heading = 0;
    bool reduced = false;
    bool scribe = false;
    bool departing = false;
    bool fromDraft = false;
};

} // namespace fernlow::scene
