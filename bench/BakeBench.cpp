// The cost of the meadow bake at a desktop's size: the time and peak memory of baking a full 1920 x 1080 golden
// meadow pass by pass, and the time of loading that plate set back from the cache instead.
//
// FERNLOW_BENCH_PASSES shortens the bake (the default is the full 64 passes).

#include "Render/Baker.h"
#include "Render/GPU.h"
#include "Render/PlateCache.h"

#include "Platform/ManualRunLoop.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
    return settings;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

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
    for (auto _ : state) {
        render::Baker baker(gpu, settings, scene::Theme::golden());
        while (!baker.isComplete()) {
            auto commands = baker.encode(1);
            if (!commands) break;
            commands->waitUntilCompleted();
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
