#pragma once

#include "SceneBase/Vector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace fernlow::scene {

// The eight flowers a sheep can wear. The raw value is the position in this list; it travels in member records
// and flower books, so the order never changes.
enum class FlowerKind : int { blueStar, pinkFive, purpleBells, orangeDaisy, mintLeaves, redTulip, chamomile, clover };

inline constexpr std::array<FlowerKind, 8> allFlowerKinds{
    FlowerKind::blueStar,   FlowerKind::pinkFive, FlowerKind::purpleBells, FlowerKind::orangeDaisy,
    FlowerKind::mintLeaves, FlowerKind::redTulip, FlowerKind::chamomile,   FlowerKind::clover};

// The six flowers a shared pasture hands out, one per member; chamomile and clover are worn but never handed out.
inline constexpr std::array<FlowerKind, 6> roomFlowerKinds{FlowerKind::blueStar,    FlowerKind::pinkFive,
                                                           FlowerKind::purpleBells, FlowerKind::orangeDaisy,
                                                           FlowerKind::mintLeaves,  FlowerKind::redTulip};

constexpr int rawValue(FlowerKind kind) { return static_cast<int>(kind); }
// 0 to 7; none for any other number.
std::optional<FlowerKind> flowerKindFromRawValue(std::int64_t raw);

std::string title(FlowerKind kind);
// The flower's colour as sRGB components 0 to 1: member colours, labels and the sheep ring use it.
std::array<double, 3> srgb(FlowerKind kind);
// The flower's linear-light colour for the renderer.
float3 linear(FlowerKind kind);
// Where the flower's item sits on the sheep ring, in degrees.
double dewAngle(FlowerKind kind);

// The room flower to hand out when the raw values in `taken` are already worn: the preferred room flower if it is
// free, else the first free one; when all six are taken, the preference (or the number taken) modulo 6, so that
// a seventh member still gets a room flower.
FlowerKind firstFreeFlowerKind(const std::set<int>& taken, std::optional<int> prefer);

} // namespace fernlow::scene
