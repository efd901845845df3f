#pragma once

#include "Render/Bake/BakeSettings.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <array>
#include <cstddef>
#include <optional>

namespace fernlow::render {

// The one parameter block that every draw of the meadow bake and the live-blade set-up reads: 96 four-float slots,
// addressed by byte offset because the shaders declare it as a plain array (see shaders/bakeCommon.glsl).
struct BakeUniforms {
    static constexpr std::size_t slotCount = 96;
    static constexpr std::size_t byteSize = slotCount * 16;
    // Lamps of the fir tree beyond this many are not passed (their count in the block is the real one).
    static constexpr std::size_t maxLamps = 40;

    // Byte offsets of the slots the processor side reads back or rewrites.
    static constexpr std::size_t lensOffset = 384;
    static constexpr std::size_t jitterOffset = 400;
    static constexpr std::size_t kneeOffset = 432;
    static constexpr std::size_t gridOffset = 464;
    static constexpr std::size_t seedOffset = 480;
    static constexpr std::size_t bandsOffset = 496;
    static constexpr std::size_t liveZoneOffset = 752;
    static constexpr std::size_t liveStyleOffset = 768;
    static constexpr std::size_t treeClipOffset = 880;

    // Instance grid sizes of the blades and flowers (theta columns across the view, radial rows away from it).
    struct Grid {
        int bladeTheta = 0;
        int bladeRadial = 0;
        int flowerTheta = 0;
        int flowerRadial = 0;

        friend bool operator==(const Grid&, const Grid&) = default;
    };

    // When false the live zone stays zero and no live blades are computed.
    static inline bool bakesLiveBlades = true;

    std::array<scene::float4, slotCount> slots{};

    scene::float4 slot(std::size_t byteOffset) const { return slots[byteOffset / 16]; }
    void setSlot(std::size_t byteOffset, scene::float4 value) { slots[byteOffset / 16] = value; }
    const void* bytes() const { return slots.data(); }

    // The block of a pass, or of no pass (the one-time set-up and the live blades): no lens offset, no jitter.
    // `liveZone` false bakes the near grass into the plate as well, for a compositor that draws no live blades.
    static BakeUniforms make(const BakeSettings& settings, const scene::Theme& theme, const scene::Camera& camera,
                             std::optional<int> pass, bool liveZone = true);

    static Grid grid(const BakeSettings& settings);

    // Blade rows are spread between 1.6 m and 150 m so that the rows nearer than d are proportional to rowArea(d):
    // evenly over the ground's area up to the knee distance, evenly in distance beyond it.
    static constexpr float nearestRow = 1.6f;
    static constexpr float farthestRow = 150.0f;
    static float rowArea(float distance, float knee);
    // The knee distance of a camera and plate width (slot 432, lane x): 8 to 20 m.
    static float knee(const BakeSettings& settings, const scene::Theme& theme, const scene::Camera& camera);

    // The rows [first, end) of the blade grid that the live-blade kernel covers for a live zone (N1, N2, near, far).
    struct RowRange {
        int first = 0;
        int end = 0;
    };
    static RowRange liveRows(scene::float4 liveZone, float knee, int bladeRadial);

    // The shadow map size of a bake: smaller for previews.
    static int shadowMapSize(const BakeSettings& settings) { return settings.gallery ? 2048 : 4096; }
};

static_assert(sizeof(BakeUniforms) == BakeUniforms::byteSize);

} // namespace fernlow::render
