/*
 * Hands a circle snapshot from the feed to a live scene, applying it before a pasture joins play.
 */
#include "Scene/Factory/SceneFeed.h"

#include "Records/CircleFeed.h"
#include "Scene/Pasture/PastureControls.h"

namespace fernlow::scene {

bool bring(LiveScene& scene, std::int64_t& seen) {
    return circle::CircleFeed::bring(
        [&scene](const circle::CircleSnapshot& snapshot) {
            scene.applyCircle(snapshot);
            // A scene whose pasture() is null takes the snapshot and nothing more.
            if (PastureControls* pasture = scene.pasture()) pasture->joinPlay();
        },
        seen);
}

} // namespace fernlow::scene
