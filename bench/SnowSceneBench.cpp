// The cost of the snow scene on a 1920 × 1080 view: one displayed frame's sub-steps and the frame data, while the
// pointer sweeps over the snow, and the fir tree grown from its seed (done once per process).
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/SnowScene/ChristmasTree.h"

#include <benchmark/benchmark.h>

namespace {

using fernlow::scene::ChristmasSimulation;
using fernlow::scene::ChristmasTree;
using fernlow::scene::Theme;

constexpr fernlow::scene::float2 view{1920, 1080};

void BM_SnowFrameOfSteps(benchmark::State& state) {
    ChristmasSimulation scene(view, Theme::christmas(), 7);
    float x = 300;
    for (auto _ : state) {
        x = x > 1600 ? 300 : x + 3;
        scene.pointerMoved(fernlow::scene::float2{x, 900});
        scene.step(1.0f / 60);
        benchmark::DoNotOptimize(scene.time);
    }
}
BENCHMARK(BM_SnowFrameOfSteps);

void BM_SnowFrameData(benchmark::State& state) {
    ChristmasSimulation scene(view, Theme::christmas(), 7);
    // Shaken down, so that the powder is at its most.
    for (int i = 0; i < 8; ++i) {
        scene.leanVel = i % 2 == 0 ? 2.0f : -2.0f;
        scene.step(1.0f / 60);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.frame(2));
    }
    state.counters["powder"] = static_cast<double>(scene.powder.size());
}
BENCHMARK(BM_SnowFrameData);

void BM_GrowFirTree(benchmark::State& state) {
    for (auto _ : state) {
        const ChristmasTree tree(ChristmasTree::standardSeed);
        benchmark::DoNotOptimize(tree.sprays.data());
    }
}
BENCHMARK(BM_GrowFirTree)->Unit(benchmark::kMillisecond);

} // namespace
