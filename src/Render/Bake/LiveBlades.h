#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Gpu/Buffer.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::render {

class GPU;

// The grass nearest the eye that stays live: one 40-byte record per blade, written by the bake's live-blade kernel
// and redrawn every frame by the compositor so that it sways and bends under the pointer and the sheep. Shared by
// every Meadow that holds it; nothing changes after creation.
//
// A record, little-endian, as 32-bit words:
//   0-2  root x, y, z (float, metres)
//   3    live mark in the low 16 bits (1 for a live blade, 0 for an empty slot) | height in metres as a half float
//        in the high 16 bits
//   4    root width in metres, bend (the tip's lean as a fraction of the height): two half floats
//   5    horizontal lean direction x, z: two half floats
//   6    root colour r, g, b (8 bits each, gamma 2.2 encoded, already graded like the plate) | sway phase (8 bits)
//   7    tip colour r, g, b (as above) | share of direct sunlight on the blade (8 bits)
//   8    horizontal direction across the blade x, z: two half floats
//   9    distance key in metres (float); keys never decrease along the records
class LiveBlades {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr std::size_t stride = 40;
    // Level of detail: distances below which blades get three and two segments.
    static constexpr float nearSegments = 13;
    static constexpr float middleSegments = 24;

    struct Run {
        int first = 0;
        int count = 0;
        int segments = 0;
        float widen = 1;

        friend bool operator==(const Run&, const Run&) = default;
    };

    // Everything but the GPU buffer, computed once from the records.
    struct Layout {
        int count = 0;
        std::vector<Run> runs;
        scene::float4x4 viewProj;
        scene::float4 zone;
        scene::float2 apex;
        scene::float4 ground; // x origin, z origin, width along x, depth along z
        // The bake's camera, through which a point of the screen is found on the ground the blades stand on.
        std::optional<scene::Camera> camera;
    };

    // The records whose live mark is set, in slot order; the result is at most slots x 40 bytes.
    static Bytes compact(std::span<const std::uint8_t> raw, std::size_t slots);

    // Nothing when the records are shorter than one record or not a whole number of records.
    static std::optional<Layout> layout(std::span<const std::uint8_t> records, const BakeSettings& settings,
                                        const scene::Theme& theme);

    // The live blades on the GPU, or nothing when the records are refused or the buffer cannot be made; the meadow
    // then has no live blades and the compositor draws the flat path.
    static std::shared_ptr<const LiveBlades> make(const GPU& gpu, Bytes records, const BakeSettings& settings,
                                                  const scene::Theme& theme);

    const Buffer& buffer() const { return *buffer_; }
    int count() const { return layout_.count; }
    const std::vector<Run>& runs() const { return layout_.runs; }
    const scene::float4x4& viewProj() const { return layout_.viewProj; }
    scene::float4 zone() const { return layout_.zone; }
    scene::float2 apex() const { return layout_.apex; }
    scene::float4 ground() const { return layout_.ground; }
    const scene::Camera& camera() const { return *layout_.camera; }

    // A copy of the records as they were given, for the plate cache, read back from the buffer (the one copy kept),
    // so on a thread where a context of the share group is current, as the plate's read-back.
    Bytes data() const;

    LiveBlades(std::shared_ptr<Buffer> buffer, Layout layout) : buffer_(std::move(buffer)), layout_(std::move(layout)) {}

private:
    std::shared_ptr<Buffer> buffer_;
    Layout layout_;
};

} // namespace fernlow::render
