/*
 * Keeps the fixed facts of each flower in one table and picks the flower a new member is handed.
 * The title, colour and angle functions all read their row through factsOf, which indexes without
 * a range check, so a number from outside has to pass flowerKindFromRawValue before it is used as
 * a kind.
 */
#include "SceneBase/FlowerKind.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

namespace fernlow::scene {

// A new flower fails to build here until allFlowerKinds lists it and the facts below have its row.
static_assert(platform::listsEvery(allFlowerKinds, [](FlowerKind kind) {
    switch (kind) {
    case FlowerKind::blueStar:
    case FlowerKind::pinkFive:
    case FlowerKind::purpleBells:
    case FlowerKind::orangeDaisy:
    case FlowerKind::mintLeaves:
    case FlowerKind::redTulip:
    case FlowerKind::chamomile:
    case FlowerKind::clover: return true;
    }
    return false;
}));

namespace {

struct FlowerFacts {
    const char* chinese;
    const char* english;
    std::array<double, 3> srgb;
    float3 linear;
    double dewAngle;
};

// Rows stand in raw-value order: redTulip is 5 and reads the sixth row. Two swapped rows would
// still compile and exchange their names and colours.
constexpr std::array<FlowerFacts, 8> facts{{
    {"蓝色星花", "Blue star", {0.36, 0.58, 0.99}, {0.16f, 0.34f, 0.98f}, 150},
    {"粉色五瓣花", "Pink blossom", {0.99, 0.55, 0.7}, {0.98f, 0.3f, 0.46f}, 90},
    {"紫色铃兰", "Lily of the valley", {0.66, 0.52, 0.92}, {0.56f, 0.4f, 0.96f}, 30},
    {"橙色雏菊", "Orange daisy", {1, 0.66, 0.24}, {1, 0.46f, 0.05f}, 210},
    {"薄荷双叶", "Mint sprig", {0.45, 0.84, 0.62}, {0.22f, 0.76f, 0.42f}, 330},
    {"红色郁金香", "Red tulip", {0.92, 0.28, 0.3}, {0.9f, 0.12f, 0.12f}, 270},
    {"白洋甘菊", "Chamomile", {1, 0.96, 0.82}, {1, 0.94f, 0.76f}, 210},
    {"四叶草", "Four-leaf clover", {0.34, 0.7, 0.36}, {0.09f, 0.5f, 0.12f}, 330},
}};
static_assert(facts.size() == allFlowerKinds.size());

const FlowerFacts& factsOf(FlowerKind kind) { return facts[static_cast<std::size_t>(rawValue(kind))]; }

} // namespace

std::optional<FlowerKind> flowerKindFromRawValue(std::int64_t raw) {
    // Compared in 64 bits before the cast, so a large number is not narrowed into range: 7 gives
    // clover, 8 and -1 give none.
    if (raw < 0 || raw >= static_cast<std::int64_t>(allFlowerKinds.size())) return std::nullopt;
    return static_cast<FlowerKind>(raw);
}

std::string title(FlowerKind kind) { return L(factsOf(kind).chinese, factsOf(kind).english); }
std::array<double, 3> srgb(FlowerKind kind) { return factsOf(kind).srgb; }
float3 linear(FlowerKind kind) { return factsOf(kind).linear; }
double dewAngle(FlowerKind kind) { return factsOf(kind).dewAngle; }

FlowerKind firstFreeFlowerKind(const std::set<int>& taken, std::optional<int> prefer) {
    if (prefer && *prefer >= 0 && *prefer < static_cast<int>(roomFlowerKinds.size())) {
        const FlowerKind preferred = roomFlowerKinds[static_cast<std::size_t>(*prefer)];
        if (!taken.contains(rawValue(preferred))) return preferred;
    }
    for (FlowerKind kind : roomFlowerKinds) {
        if (!taken.contains(rawValue(kind))) return kind;
    }
    // Reached only when all six are taken: a preference of 8 gives 8 % 6 = 2, purpleBells. The
    // cast works because the room flowers are the first six raw values in order.
    const int n = prefer ? *prefer : static_cast<int>(taken.size());
    const int remainder = n % static_cast<int>(roomFlowerKinds.size());
    // A negative remainder names no flower; the first room flower stands in.
    return remainder < 0 ? FlowerKind::blueStar : static_cast<FlowerKind>(remainder);
}

} // namespace fernlow::scene
