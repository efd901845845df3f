#pragma once

#include "Records/CircleMember.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Vector.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace fernlow::circle {
class FlockRoom;
}

namespace fernlow::scene {

// One sheep's deterministic home and walk in a shared flock room: every member's machine derives the same path from
// the room's seed and generation, and the same pose from the shared time, so the flock stands and walks alike
// everywhere without anything but a few numbers travelling.
struct FlockPath {
    // Where the sheep is at a shared time.
    struct Pose {
        float2 position;  // ground (x, z), metres
        float2 direction; // the walking direction, not normalised
        float progress = 1; // of the current walk, 0 to 1; 1 is standing
    };

    // The flock key: 0 to 55 for the room's own flock, the placement key (2^32 and above) for a placed sheep.
    std::uint64_t id = 0;
    float2 home;
    std::uint64_t seed = 0;
    float variation = 0;
    bool lamb = false;
    float radius = 0;

    // The lens the layout is made through, so that it does not depend on any screen: the standard theme's scene
    // camera at the aspect 1.
    static const Camera& lens();
    // The room's own flock for a screen of that aspect: more sheep on wider screens, at most 56, ids 0, 1, 2, ...
    static std::vector<FlockPath> build(const circle::FlockRoom& room, float aspect);
    // The path of a sheep a member placed at a ground point.
    static FlockPath birth(std::uint64_t id, float2 at, const circle::FlockRoom& room);

    // The ground point of waypoint k.
    float2 waypoint(std::int64_t k) const;
    // A tired sheep stands at home; a busy one trots every 2.5 s; the others walk a leg once per period and stand.
    Pose pose(double time, std::optional<circle::CircleMember::Mood> mood) const;

    friend bool operator==(const FlockPath&, const FlockPath&) = default;
};

} // namespace fernlow::scene
