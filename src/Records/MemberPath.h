#pragma once

#include "Records/CircleMember.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

struct CircleSnapshot;

// The geometry of members' sheep that every member's machine computes alike: a salted text hash, each member's home
// and wandering spots on the ground (x, z in metres), and the test that keeps those spots on screen in every
// pasture theme.
struct MemberPath {
    MemberPath() = delete;

    // FNV-1a over the UTF-8 bytes, started from the salt, then one SplitMix64 step. Salts: 1 and 2 home spots, 3
    // flowers, 5 a new member sheep's heading and pace, 7 the wandering phase, 2 * index (+ 1 away) wandering spots.
    static std::uint64_t hash(std::string_view text, std::uint64_t salt);

    // One camera per pasture theme, at the aspect 4:3, so that spots do not depend on any screen.
    static const std::vector<scene::Camera>& views();
    // The widest of the views.
    static const scene::Camera& camera();

    static scene::float2 homeSpot(std::string_view member, bool away);
    static scene::float2 spot(std::string_view member, CircleMember::Presence presence, std::int64_t index);
    // The wandering index at a time of the shared pasture clock; -1 (home) while asleep.
    static std::int64_t index(std::string_view member, CircleMember::Presence presence, double time);
    // Whether a ground point stands well inside every view and is not hidden behind a rise.
    static bool inView(scene::float2 point);
    // Every member's flower colour (sRGB, 0 to 1), by member id.
    static std::map<std::string, scene::float3, std::less<>> flowerColors(const CircleSnapshot& snapshot);
};

} // namespace fernlow::circle
