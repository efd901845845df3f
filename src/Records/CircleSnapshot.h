#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "SceneBase/FlowerKind.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

class FlockRoom;

// The shared pasture as the scenes and panels see it at one moment. The flock room is shared by reference with the
// hub and the live link; two snapshots hold the same room only when they point at the same object.
struct CircleSnapshot {
    std::optional<std::string> me;
    std::vector<CircleMember> members;
    std::vector<CircleNudge> nudges;
    // The pasture's flower book: member id to flower raw value.
    std::map<std::string, std::int64_t, std::less<>> flowers;
    std::shared_ptr<FlockRoom> flock;

    static const CircleSnapshot& empty();

    // The first member with that id.
    const CircleMember* member(std::string_view id) const;
    // Every id has a flower: the book's, the member's own, the pair's fixed ones, or one hashed from the id.
    scene::FlowerKind flower(std::string_view id) const;

    friend bool operator==(const CircleSnapshot&, const CircleSnapshot&) = default;
};

} // namespace fernlow::circle
