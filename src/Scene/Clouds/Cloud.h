#pragma once

#include "SceneBase/Vector.h"
#include "Scene/Clouds/CloudPuff.h"

#include <vector>

namespace fernlow::scene {

// A sky cloud: a cluster of puffs drifting left. Pieces and the shared room find a cloud by its id or its index in the
// scene's list, so the scene keeps clouds by value and renews one in place rather than replacing it.
struct Cloud {
    struct Extent {
        float left = 0;  // sky units to the left of the centre
        float right = 0; // sky units to the right
        float up = 0;    // sky units above

        friend bool operator==(const Extent&, const Extent&) = default;
    };

    int id = 0;               // kept when the cloud is renewed
    float2 center;            // points: x the origin on screen, y its height
    std::vector<CloudPuff> puffs; // core first, in the order made
    float speed = 0;          // sky units per second; negative, leftwards
    float seed = 0;           // [0, 1), per-cloud variation for drawing
    float lane = 0;           // 15 to 52; farther lanes drift slower
    float glow = 0;           // hover highlight 0..1
    float fade = 1;           // fade-in factor 0..1
    float blown = 0;          // extra drift from gusts, sky units per second

    Cloud() = default;
    Cloud(int id, float2 center, std::vector<CloudPuff> puffs, float speed, float seed, float lane);

    // How far the puffs reach from the centre; (0, 0, 0) for a cloud without puffs.
    Extent extent() const;
};

} // namespace fernlow::scene
