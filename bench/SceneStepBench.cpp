// The cost of the pasture scene's steps: one displayed frame of a full golden meadow on a 1920 × 1080 view, split
// into sub-steps as the desktop hosts split it, n = max(1, ceil(30 dt)).
#include "Scene/Pasture/Simulation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using fernlow::scene::Simulation;
using fernlow::scene::Theme;

constexpr fernlow::scene::float2 view{1920, 1080};

void stepFrame(Simulation& scene, float dt) {
    const int n = std::max(1, static_cast<int>(std::ceil(30 * dt)));
    for (int i = 0; i < n; ++i) {
        scene.step(dt / static_cast<float>(n));
    }
}

void BM_FrameOfSteps(benchmark::State& state) {
    Simulation scene(view, Theme::golden(), 7);
    scene.setLocalLook(fernlow::scene::SheepLook());
    // The pointer sweeps slowly over the grass, as while a user watches.
    float x = 400;
    for (auto _ : state) {
        x = x > 1500 ? 400 : x + 3;
        scene.pointer().setCursor(fernlow::scene::float2{x, 880});
        stepFrame(scene, 1.0f / 30);
        benchmark::DoNotOptimize(scene.time);
    }
    state.counters["sheep"] = static_cast<double>(scene.flock().sheep().size());
    state.counters["clouds"] = static_cast<double>(scene.sky().clouds().size());
}
BENCHMARK(BM_FrameOfSteps);

void BM_FrameOfStepsWithPieceFalling(benchmark::State& state) {
    Simulation scene(view, Theme::golden(), 7);
    const auto ground = scene.landingPoint({960, 860});
    const std::size_t flock = scene.flock().sheep().size();
    for (auto _ : state) {
        if (scene.sky().blobs().empty() && ground) {
            // Each landing adds a sheep; keep the meadow the same size from piece to piece.
            scene.flock().sheep().resize(flock);
            auto piece = std::make_shared<fernlow::scene::Blob>(fernlow::scene::float2{960, 300}, 3,
                                                                scene.sky().clouds()[0].id, fernlow::scene::float2{0, 0},
                                                                0, 0.5f);
            piece->detached = true;
            piece->phase = fernlow::scene::Blob::Phase::falling(*ground, {960, 300}, 1, 0);
            scene.sky().blobs().push_back(piece);
        }
        stepFrame(scene, 1.0f / 30);
        benchmark::DoNotOptimize(scene.time);
    }
}
BENCHMARK(BM_FrameOfStepsWithPieceFalling);

void BM_FrameUniforms(benchmark::State& state) {
    Simulation scene(view, Theme::golden(), 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.frame(2));
    }
}
BENCHMARK(BM_FrameUniforms);

void BM_MakeScene(benchmark::State& state) {
    for (auto _ : state) {
        Simulation scene(view, Theme::golden(), 7);
        benchmark::DoNotOptimize(scene.flock().sheep().data());
    }
}
BENCHMARK(BM_MakeScene)->Unit(benchmark::kMillisecond);

} // namespace
