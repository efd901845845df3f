#pragma once

#include "Render/Bake/BakeSettings.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace fernlow::platform {
class MemoryRoomSource;
}

namespace fernlow::render {

// How a bake stays within the memory the machine has. On a software rasteriser a bake's memory is its GL objects
// (pass targets, shadow maps, the shaped blades) and the triangles binned and waiting for the rasteriser's threads:
// left alone, one draw of a million blades queues scene after scene faster than they are rasterised, up to the
// driver's cap of about 2.3 GiB. A bake therefore draws its blades and flowers in runs and lets at most two runs
// wait; when memory is short the runs are shorter and the blades are shaped per vertex instead of stored, and when
// even that does not fit the bake is not started (a kernel's out-of-memory kill tells the user nothing).
//
// The plan depends on the settings and the headroom only; the picture does not depend on the plan.
class BakerMemory {
public:
    static constexpr std::uint64_t MiB = 1024 * 1024;

    // Bytes binned per blade or flower drawn, measured on llvmpipe with one rasteriser thread, where the queue fills
    // (triangles, their set-up planes and the bins' commands), and what the bake thread's context, its compiled
    // shaders and the driver's buffers add whatever the runs.
    static constexpr std::uint64_t binnedBytesPerInstance = 2200;
    static constexpr std::uint64_t driverBytes = 160 * MiB;
    // Instances of one run: the usual one, the shortest a short bake takes, and what a plan keeps of the headroom
    // for the rest of the program (its frames go on while it bakes). At 1920 x 1080 runs of 8192 keep about 100 MiB
    // fewer binned triangles waiting than runs of 32768, and the passes take about as long with either, on two
    // rasteriser threads as on fifteen.
    static constexpr int usualRun = 8192;
    static constexpr int shortestRun = 4096;
    static constexpr double headroomShare = 0.8;

    struct Plan {
        // False when no plan fits the headroom: the bake is not to start.
        bool fits = true;
        bool storesBlades = true;
        // Blades or flowers drawn before the baker waits for the rasteriser to finish the run before the last.
        int instancesPerRun = usualRun;
        // What the bake is expected to take at its peak, on top of what the process held before it.
        std::uint64_t peakBytes = 0;

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // The GL objects of a bake of these settings (textures and buffers, as the baker makes them).
    static std::uint64_t objectBytes(const BakeSettings& settings, bool storesBlades);
    static std::uint64_t peakBytes(const BakeSettings& settings, bool storesBlades, int instancesPerRun);
    // The plan for a headroom in bytes; none means the memory is not known and the usual plan is taken.
    static Plan plan(const BakeSettings& settings, std::optional<std::uint64_t> headroom);

    // The plan for the memory the process has now, read from the process-wide source (the system's unless a test
    // sets its own). Any thread.
    static Plan planNow(const BakeSettings& settings);
    // None puts the system's back.
    static void setSource(std::shared_ptr<const platform::MemoryRoomSource> source);
};

} // namespace fernlow::render
