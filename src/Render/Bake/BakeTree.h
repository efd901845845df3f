#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Vector.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::render {

// The fir tree of the snow scene as the baker reads it: where it stands, its needle sprays and snow lumps (48-byte
// records of three four-float vectors, uploaded as they are) and its lamps. The tree is grown by the scene layer,
// which the renderer does not link, so the program installs a grower here once at start-up, which the first bake
// of a christmas-kind theme calls (some 6 MiB with the scene's own copy, which no other meadow needs); until then
// christmas-kind themes bake without a tree.
struct BakeTree {
    static constexpr float height = 2.85f; // above the base, metres
    static constexpr float radius = 1.22f;

    using Record = std::array<scene::float4, 3>;

    scene::float3 base;
    std::vector<Record> sprays; // origin, along, across
    std::vector<Record> lumps;  // centre, axisX, axisZ
    std::vector<scene::float4> lamps; // position and size factor

    // The baker's copy of a grown tree; the records keep their lanes, since the tree lays them out for the GPU.
    static BakeTree grown(scene::float3 base, std::span<const frame::NeedleSpray> sprays,
                          std::span<const frame::SnowLump> lumps, std::vector<scene::float4> lamps);

    // The installed tree, if any, grown on first use when a grower was installed. Installing replaces the tree
    // and the grower; a bake that already holds the old tree keeps it.
    static std::shared_ptr<const BakeTree> standard();
    static void install(std::optional<BakeTree> tree);
    static void installGrower(std::function<BakeTree()> grow);
};

} // namespace fernlow::render
