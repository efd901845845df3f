/*
 * Hands the circle feed a callback that applies a snapshot to the scene, then attaches it to the
 * play bus if it is a Simulation.
 */
#include "Scene/Live/SceneFeed.h"

#include "Records/CircleFeed.h"
#include "Scene/Play/PlayBus.h"
#include "Scene/Pasture/Simulation.h"

namespace fernlow::scene {

bool bring(LiveScene& scene, std::int64_t& seen) {
    return circle::CircleFeed::bring(
        [&scene](const circle::CircleSnapshot& snapshot) {
            scene.applyCircle(snapshot);
            if (auto* pasture = dynamic_cast<Simulation*>(&scene)) {
                PlayBus::attach(*pasture);
            }
        },
        seen);
}

} // namespace fernlow::scene
