// The cost of building one frame of the pasture scene on a 1920 × 1080 view at two pixels a point, next to the cost
// of the sub-steps of that frame: a full golden meadow, the same meadow under first snow, and a busy one with a
// piece falling, a vapour, hearts and sleep marks.
#include "Scene/Pasture/Simulation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using fernlow::scene::float2;
using fernlow::scene::Simulation;
using fernlow::scene::Theme;

constexpr float2 view{1920, 1080};
constexpr float scale = 2;
constexpr float frameTime = 1.0f / 30;

void stepFrame(Simulation& scene, float dt) {
    const int n = std::max(1, static_cast<int>(std::ceil(30 * dt)));
    for (int i = 0; i < n; ++i) {
        scene.step(dt / static_cast<float>(n));
    }
}

// A meadow that has run for a few seconds with the user's own sheep and the pointer sweeping the grass.
std::unique_ptr<Simulation> runningMeadow(const Theme& theme) {
    auto scene = std::make_unique<Simulation>(view, theme, 7);
    scene->members().setCircleEpoch(1000);
    scene->setLocalLook(fernlow::scene::SheepLook());
    for (int i = 0; i < 90; ++i) {
        scene->pointer().setCursor(float2{400.0f + 8.0f * static_cast<float>(i), 880});
        stepFrame(*scene, frameTime);
    }
    return scene;
}

void counters(benchmark::State& state, const Simulation& scene) {
    const fernlow::frame::FrameData data = scene.frame(scale);
    state.counters["sheep"] = static_cast<double>(data.sheep.size());
    state.counters["clouds"] = static_cast<double>(data.clouds.size());
    state.counters["sprites"] = static_cast<double>(data.sprites.size());
}

void BM_BuildFrame(benchmark::State& state, const Theme* theme) {
    const auto scene = runningMeadow(*theme);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene->frame(scale));
    }
    counters(state, *scene);
}
BENCHMARK_CAPTURE(BM_BuildFrame, golden, &Theme::golden());
BENCHMARK_CAPTURE(BM_BuildFrame, firstSnow, &Theme::firstSnow());
BENCHMARK_CAPTURE(BM_BuildFrame, noel, &Theme::noel());

// The sub-steps of one displayed frame, for comparison with the frame built after them.
void BM_StepsOfAFrame(benchmark::State& state, const Theme* theme) {
    const auto scene = runningMeadow(*theme);
    float x = 400;
    for (auto _ : state) {
        x = x > 1500 ? 400 : x + 3;
        scene->pointer().setCursor(float2{x, 880});
        stepFrame(*scene, frameTime);
        benchmark::DoNotOptimize(scene->time);
    }
}
BENCHMARK_CAPTURE(BM_StepsOfAFrame, golden, &Theme::golden());
BENCHMARK_CAPTURE(BM_StepsOfAFrame, firstSnow, &Theme::firstSnow());

// Steps and frame together, as a desktop host runs them.
void BM_StepsAndFrame(benchmark::State& state, const Theme* theme) {
    const auto scene = runningMeadow(*theme);
    float x = 400;
    for (auto _ : state) {
        x = x > 1500 ? 400 : x + 3;
        scene->pointer().setCursor(float2{x, 880});
        stepFrame(*scene, frameTime);
        benchmark::DoNotOptimize(scene->frame(scale));
    }
}
BENCHMARK_CAPTURE(BM_StepsAndFrame, golden, &Theme::golden());
BENCHMARK_CAPTURE(BM_StepsAndFrame, firstSnow, &Theme::firstSnow());

// A busy golden meadow: a piece falling to the grass with its shadow, a vapour rising, hearts and sleep marks.
void BM_BuildBusyFrame(benchmark::State& state) {
    const auto scene = runningMeadow(Theme::golden());
    const auto ground = scene->landingPoint({960, 860});
    if (ground) {
        auto piece = std::make_shared<fernlow::scene::Blob>(float2{960, 300}, 3, scene->sky().clouds()[0].id, float2{0, 0}, 0,
                                                            0.5f);
        piece->detached = true;
        piece->neck = 0.4f;
        piece->phase = fernlow::scene::Blob::Phase::falling(*ground, {960, 300}, 1, 0.4f);
        scene->sky().blobs().push_back(piece);
    }
    scene->sky().vapors().emplace_back(float2{700, 600}, float2{700, 760}, 2.5f, 0.4f, *scene->flock().sheep()[0],
                                       1.2f);
    for (std::size_t i = 0; i < scene->flock().sheep().size(); i += 3) {
        scene->flock().sheep()[i]->hearts.push_back(scene->circleNow() - 1);
        scene->flock().sheep()[i]->zees.push_back(scene->time - 1);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene->frame(scale));
    }
    counters(state, *scene);
}
BENCHMARK(BM_BuildBusyFrame);

} // namespace
