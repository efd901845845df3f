// The cost of the meadow bake at a desktop's size: the time and peak memory of baking a full 1920 x 1080 golden
// meadow pass by pass, and the time of loading that plate set back from the cache instead.
//
// FERNLOW_BENCH_PASSES shortens the bake (the default is the full 64 passes); FERNLOW_BENCH_SIZE ("960x540") bakes
// another size. The peak resident memory is the process's, so each figure wants a run of its own
// (--benchmark_filter). FERNLOW_BENCH_ROOM_MIB makes the bake plan for that much free memory, as the program does
// under a cgroup limit; FERNLOW_BENCH_RUN overrides the plan's blades per run (0: every view in one draw, as bakes
// drew before they planned their memory).

#include "Render/Bake/Baker.h"
#include "Render/Bake/BakerMemory.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/GpuMemoryLedger.h"
#include "Render/Bake/PlateCache.h"

#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryRoom.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using namespace fernlow;

std::shared_ptr<render::GPU> benchGpu() {
    static std::shared_ptr<render::GPU> gpu = [] {
        auto made = render::GPU::makeHeadless();
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

render::BakeSettings desktopSettings() {
    render::BakeSettings settings{1920, 1080, 64, 7, false};
    if (const char* passes = std::getenv("FERNLOW_BENCH_PASSES")) settings.passes = std::max(1, std::atoi(passes));
    if (const char* size = std::getenv("FERNLOW_BENCH_SIZE")) {
        int width = 0;
        int height = 0;
        if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
            settings.width = width;
            settings.height = height;
        }
    }
    return settings;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The free memory the bench was told to plan for.
class FixedRoom final : public platform::MemoryRoomSource {
public:
    explicit FixedRoom(std::uint64_t bytes) : bytes_(bytes) {}
    platform::MemoryRoom read() const override { return {std::nullopt, std::nullopt, bytes_}; }

private:
    std::uint64_t bytes_;
};

const std::filesystem::path& cacheFolder() {
    static const std::filesystem::path folder = [] {
        std::random_device random;
        auto path = std::filesystem::temp_directory_path() / ("fernlow-bake-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void BM_BakeGoldenMeadow(benchmark::State& state) {
    auto gpu = benchGpu();
    if (!gpu) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    const render::BakeSettings settings = desktopSettings();
    if (const char* room = std::getenv("FERNLOW_BENCH_ROOM_MIB")) {
        render::BakerMemory::setSource(
            std::make_shared<FixedRoom>(static_cast<std::uint64_t>(std::atoll(room)) * render::BakerMemory::MiB));
    }
    const render::BakerMemory::Plan plan = render::BakerMemory::planNow(settings);
    const std::optional<std::uint64_t> headroom = platform::SystemMemoryRoom().read().headroom();
    std::size_t objectsPeak = 0;
    int run = 0;
    bool stores = false;
    for (auto _ : state) {
        render::Baker baker(gpu, settings, scene::Theme::golden());
        if (const char* fixed = std::getenv("FERNLOW_BENCH_RUN")) baker.setInstancesPerRun(std::atoi(fixed));
        run = baker.instancesPerRun();
        while (!baker.isComplete()) {
            auto commands = baker.encode(1);
            if (!commands) break;
            commands->waitUntilCompleted();
            stores = stores || baker.storesBlades();
            objectsPeak = std::max(objectsPeak, render::GpuMemoryLedger::totalBytes());
        }
        const render::Meadow meadow = baker.meadow();
        benchmark::DoNotOptimize(meadow.plate.get());
        state.PauseTiming();
        // Keep the result for the load benchmark below.
        render::PlateCache::setRoot(cacheFolder());
        platform::ManualRunLoop loop;
        render::PlateCache::store(baker, {}, &loop);
        render::PlateCache::io().waitUntilIdle();
        state.ResumeTiming();
    }
    state.counters["passes"] = settings.passes;
    state.counters["peak_rss_MiB"] = peakMiB();
    state.counters["gl_objects_MiB"] = static_cast<double>(objectsPeak) / static_cast<double>(render::BakerMemory::MiB);
    state.counters["planned_MiB"] = static_cast<double>(plan.peakBytes) / static_cast<double>(render::BakerMemory::MiB);
    state.counters["plan_fits"] = plan.fits ? 1 : 0;
    // What this process's cgroup and the system leave, as the program reads it.
    if (headroom) state.counters["headroom_MiB"] = static_cast<double>(*headroom) / static_cast<double>(render::BakerMemory::MiB);
    state.counters["blades_per_run"] = run;
    state.counters["stores_blades"] = stores ? 1 : 0;
    render::BakerMemory::setSource(nullptr);
}
BENCHMARK(BM_BakeGoldenMeadow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LoadGoldenMeadowFromCache(benchmark::State& state) {
    auto gpu = benchGpu();
    if (!gpu) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    render::PlateCache::setRoot(cacheFolder());
    const render::BakeSettings settings = desktopSettings();
    if (!render::PlateCache::load(*gpu, settings, scene::Theme::golden())) {
        state.SkipWithError("nothing cached: run the bake benchmark first");
        return;
    }
    for (auto _ : state) {
        auto meadow = render::PlateCache::load(*gpu, settings, scene::Theme::golden());
        benchmark::DoNotOptimize(meadow);
    }
    state.counters["peak_rss_MiB"] = peakMiB();
}
BENCHMARK(BM_LoadGoldenMeadowFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
