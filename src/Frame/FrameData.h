#pragma once

#include "Frame/CloudKey.h"
#include "Frame/GpuRecords.h"
#include "Frame/StackItem.h"
#include "Frame/Vectors.h"

#include <optional>
#include <vector>

namespace fernlow::frame {

// Everything one frame draws. A scene builds a fresh value for every frame and the compositor encodes it; a
// default-made value is the empty frame: no records, every count 0, all uniforms zero, no visit, ink drops, tree
// or blade override.
struct FrameData {
    FrameUniforms uniforms;
    std::vector<Puff> puffs;
    // Back clouds first; those from frontCloudStart on are drawn in front of the whole stack.
    std::vector<CloudInstance> clouds;
    int frontCloudStart = 0;
    // Parallel to clouds from index 0, and possibly shorter: only keyed clouds get cached pictures.
    std::vector<CloudKey> cloudKeys;
    std::vector<SheepInstance> sheep;
    std::optional<VisitUniforms> visit;
    std::vector<float4> ink;
    // Handed to the visit pass only when it holds exactly twelve entries.
    std::optional<std::vector<float4>> inkDrops;
    // The sheepdog's pose, at least 14 vectors while the dog is shown; empty while it is off.
    std::vector<float4> dog;
    int dogIndex = 0;
    int skyGlows = 0;
    int fieldGlows = 0;
    int skySprites = 0;
    std::vector<GlowInstance> glows;
    std::vector<SpriteInstance> sprites;
    // Counts from sprite 0 like skySprites, so the two ranges may overlap and overlapping sprites draw twice.
    int groundSprites = 0;
    std::optional<TreeDraw> tree;
    std::vector<StackItem> stack;
    std::optional<float> underBlades;

    // The number of inkDrops the visit pass takes.
    static constexpr int inkDropCount = 12;
};

} // namespace fernlow::frame
