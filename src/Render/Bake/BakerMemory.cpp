#include "Render/Bake/BakerMemory.h"

#include "Platform/MemoryRoom.h"
#include "Render/Bake/BakeUniforms.h"

#include <algorithm>
#include <mutex>

namespace fernlow::render {

namespace {

// The baker's fixed targets and meshes (see Baker.cpp): a row of 640 ground segments over 700 rows and the 2048 x 1024
// hill light map. The live zone's raw blades are left out: only a context that composes deep bakes them, and such a
// context's memory is the GPU's, not the process's.
constexpr std::uint64_t groundPoints = 641ull * 701ull;
constexpr std::uint64_t lightMapBytes = 2048ull * 1024ull * 4ull;

std::uint64_t halfUp(int side) { return static_cast<std::uint64_t>((std::max(side, 1) + 1) / 2); }

std::mutex sourceLock;
std::shared_ptr<const platform::MemoryRoomSource>& sourceSlot() {
    static std::shared_ptr<const platform::MemoryRoomSource> source;
    return source;
}

} // namespace

std::uint64_t BakerMemory::objectBytes(const BakeSettings& settings, bool storesBlades) {
    const auto pixels = static_cast<std::uint64_t>(std::max(settings.width, 1)) *
                        static_cast<std::uint64_t>(std::max(settings.height, 1));
    // Pass colour, pass aux and the means in half floats, the depth, the plate; the aux plate at half size with
    // its mips, and the field at an eighth, with theirs.
    std::uint64_t bytes = pixels * (8 + 8 + 8 + 4 + 4);
    bytes += halfUp(settings.width) * halfUp(settings.height) * 8 * 4 / 3;
    bytes += pixels / 64 * 8 * 4 / 3;
    const auto shadow = static_cast<std::uint64_t>(BakeUniforms::shadowMapSize(settings));
    bytes += 3 * shadow * shadow * 2;
    bytes += lightMapBytes;
    if (storesBlades) {
        const BakeUniforms::Grid grid = BakeUniforms::grid(settings);
        const auto blades =
            static_cast<std::uint64_t>(grid.bladeTheta) * static_cast<std::uint64_t>(grid.bladeRadial);
        const auto flowers =
            static_cast<std::uint64_t>(grid.flowerTheta) * static_cast<std::uint64_t>(grid.flowerRadial);
        // The shaped blades, the list one view shows and the cull's places; the flowers and the ground's points.
        bytes += blades * (64 + 64 + 4) + flowers * 48 + groundPoints * 32;
    }
    return bytes;
}

std::uint64_t BakerMemory::peakBytes(const BakeSettings& settings, bool storesBlades, int instancesPerRun) {
    // Two runs wait at most: the one the rasteriser works on and the one being binned.
    const std::uint64_t queued = 2 * static_cast<std::uint64_t>(std::max(instancesPerRun, 1)) * binnedBytesPerInstance;
    return objectBytes(settings, storesBlades) + queued + driverBytes;
}

BakerMemory::Plan BakerMemory::plan(const BakeSettings& settings, std::optional<std::uint64_t> headroom) {
    Plan usual{true, true, usualRun, peakBytes(settings, true, usualRun)};
    if (!headroom) return usual;
    const auto allowed = static_cast<std::uint64_t>(static_cast<double>(*headroom) * headroomShare);
    // Shorter runs cost little; blades shaped per vertex cost every pass more time, so they come last.
    for (bool stores : {true, false}) {
        for (int run = usualRun; run >= shortestRun; run /= 2) {
            const std::uint64_t peak = peakBytes(settings, stores, run);
            if (peak <= allowed) return Plan{true, stores, run, peak};
        }
    }
    return Plan{false, false, shortestRun, peakBytes(settings, false, shortestRun)};
}

BakerMemory::Plan BakerMemory::planNow(const BakeSettings& settings) {
    std::shared_ptr<const platform::MemoryRoomSource> source;
    {
        std::lock_guard guard(sourceLock);
        source = sourceSlot();
    }
    const platform::MemoryRoom room = source ? source->read() : platform::SystemMemoryRoom().read();
    return plan(settings, room.headroom());
}

void BakerMemory::setSource(std::shared_ptr<const platform::MemoryRoomSource> source) {
    std::lock_guard guard(sourceLock);
    sourceSlot() = std::move(source);
}

} // namespace fernlow::render
