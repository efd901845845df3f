// The cost of the summer night and of the Christmas-Eve bedroom: one displayed frame of the night's sub-steps and
// its frame data on a 1920 × 1080 view, the bedroom's lights laid out once, and its frame during a passage.
#include "Frame/FrameData.h"
#include "Scene/Bedroom/ChristmasEve.h"
#include "Scene/SummerNight/NightSimulation.h"

#include <benchmark/benchmark.h>

namespace {

using fernlow::scene::float2;
using fernlow::scene::Theme;

constexpr float2 view{1920, 1080};

void BM_NightFrame(benchmark::State& state) {
    fernlow::scene::NightSimulation scene(view, Theme::night(), 7);
    float x = 300;
    for (auto _ : state) {
        // The pointer sweeps over the grass, frightening fireflies now and then.
        x = x > 1600 ? 300 : x + 40;
        scene.pointerMoved(float2{x, 900});
        scene.step(1.0f / 30);
        const fernlow::frame::FrameData frame = scene.frame(2);
        benchmark::DoNotOptimize(frame.glows.data());
    }
    state.counters["glows"] = static_cast<double>(scene.frame(2).glows.size());
}
BENCHMARK(BM_NightFrame);

void BM_ChristmasEveLayout(benchmark::State& state) {
    const fernlow::scene::Camera camera = fernlow::scene::Camera::scene(view.x / view.y, Theme::noel());
    for (auto _ : state) {
        const fernlow::scene::ChristmasEve eve(camera);
        benchmark::DoNotOptimize(eve.field.data());
    }
}
BENCHMARK(BM_ChristmasEveLayout)->Unit(benchmark::kMillisecond);

void BM_ChristmasEveFrame(benchmark::State& state) {
    const fernlow::scene::ChristmasEve eve(fernlow::scene::Camera::scene(view.x / view.y, Theme::noel()));
    for (auto _ : state) {
        fernlow::frame::FrameData frame;
        eve.draw(frame, view * 2, 4 + 6);
        benchmark::DoNotOptimize(frame.glows.data());
    }
}
BENCHMARK(BM_ChristmasEveFrame);

} // namespace
