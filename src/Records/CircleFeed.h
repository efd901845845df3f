#pragma once

#include "Records/CircleSnapshot.h"

#include <cstdint>
#include <functional>

namespace fernlow::circle {

// The main-thread mailbox from the pasture hub to the live scenes. The hub posts every new snapshot; each host
// brings it to its scene once at the start of a frame, and a scene gets only the latest of the posts it missed.
// A host keeps its own `circleSeen`, starting at -1 and set back to -1 whenever it installs a new scene, so that a
// new scene gets the current snapshot on its first frame.
//
// This layer does not know the scenes: the scene layer's bring for a live scene wraps bring() below, applying the
// snapshot to the scene and attaching a pasture scene to the play bus.
class CircleFeed {
public:
    CircleFeed() = delete;

    // The last posted snapshot; the empty one until the first post.
    static const CircleSnapshot& snapshot();
    // Starts at 0 and grows by 1 with every post.
    static std::int64_t revision();

    static void post(CircleSnapshot snapshot);

    // When `seen` is behind the revision: sets it to the revision and hands the snapshot to `apply`. Answers whether
    // it did.
    static bool bring(const std::function<void(const CircleSnapshot&)>& apply, std::int64_t& seen);
};

} // namespace fernlow::circle
