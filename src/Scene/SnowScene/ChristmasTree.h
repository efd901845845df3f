#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Vector.h"

#include <cstdint>
#include <vector>

namespace fernlow::scene {

// The snow-laden fir of the snow scene, grown from a seed: boughs in tiers round a trunk, each covered with flat tufts
// of needles and topped with lumps of snow, a tuft at the crown and a spiral string of lamps. Pure geometry in world
// metres; the baker draws the sprays and lumps into the tree picture, and the scene uses the same tree for its star
// seat, hit shape and sway. Growing is deterministic: the order of the draws is part of the tree.
struct ChristmasTree {
    // Where the tree stands on the ground plane (x, z), metres.
    static constexpr float2 foot{-2.85f, -14.3f};
    static constexpr float height = 2.85f;
    static constexpr float radius = 1.22f;
    static constexpr std::uint64_t standardSeed = 15802404;
    static constexpr int maxLamps = 40;

    float3 base;
    std::vector<frame::NeedleSpray> sprays;
    std::vector<frame::SnowLump> lumps;
    // Position and size factor (0.75 to 1.15).
    std::vector<float4> lamps;
    // Per lamp: how squarely it faces the standard camera, −1 to 1.
    std::vector<float> lampFacing;

    explicit ChristmasTree(std::uint64_t seed);

    // The one tree of the process, grown on first use from standardSeed; safe to reach first from any thread.
    static const ChristmasTree& standard();

    // The crown's radius at a height above the base: 1.22 m from 0.26 m up, closing at the top.
    static float crown(float y);
    // How much of the lean a point at a fraction of the height takes.
    static float bend(float fraction);

    float3 top() const { return base + float3{0, height, 0}; }
    float3 starSeat() const { return base + float3{0, 2.92f, 0}; }

    friend bool operator==(const ChristmasTree&, const ChristmasTree&) = default;

private:
    void addBough(float y, float angle, float length, SplitMix64& rng);
};

} // namespace fernlow::scene
