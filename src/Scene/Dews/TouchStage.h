#pragma once

#include "Scene/Dews/DewCluster.h"

#include <cstdint>

namespace fernlow::scene {

// The received touches of a scene: how far it has read the touch mailbox, the touch moments already played and the
// dews beside the user's sheep. It lives as long as its scene.
class TouchStage {
public:
    // The last mailbox revision applied; -1 makes the first one count as new.
    std::int64_t feedRevision = -1;
    // The highest touch-moment number already played.
    std::int64_t momentSeq = 0;
    DewCluster dews;

    // Whether the dews still animate.
    bool isLively(double time) const { return dews.isLively(time); }
};

} // namespace fernlow::scene
