// The desktop files' share of a frame: a sub-step and the grass presses with a full meadow of resting files, a file
// being swept across it and its wakes, and a burst of petals in flight.

#include "SceneBase/Theme.h"
#include "Scene/Guests/Guests.h"

#include <benchmark/benchmark.h>

namespace {

using fernlow::scene::Camera;
using fernlow::scene::float2;
using fernlow::scene::float3;
using fernlow::scene::Guests;
using fernlow::scene::Theme;

Guests busyMeadow() {
    constexpr float2 size{1920, 1080};
    Guests guests(size, Camera::scene(size.x / size.y, Theme::standard()), 7);
    std::vector<float2> points;
    for (int i = 0; i < 16; ++i) points.push_back({100.0f + 110.0f * static_cast<float>(i), 880});
    guests.restore(points);
    guests.dropped(float2{960, 900});
    guests.lifted({300, 950});
    return guests;
}

void GuestsStep(benchmark::State& state) {
    Guests guests = busyMeadow();
    float x = 300;
    for (auto _ : state) {
        x = x > 1800 ? 300 : x + 40;
        guests.carried(float2{x, 950});
        guests.step(1.0f / 60);
        benchmark::DoNotOptimize(guests.takeNews());
    }
}
BENCHMARK(GuestsStep);

void GuestsFrame(benchmark::State& state) {
    Guests guests = busyMeadow();
    guests.carried(float2{700, 950});
    guests.step(1.0f / 60);
    const std::vector<float3> tints{{1, 1, 1}, {1, 1, 1}, {1, 0.8f, 0.2f}, {0.6f, 0.5f, 0.8f}};
    fernlow::frame::FrameUniforms uniforms{};
    for (auto _ : state) {
        guests.fill(uniforms, std::pair{float2{0, -14}, 0.3f});
        benchmark::DoNotOptimize(uniforms);
        benchmark::DoNotOptimize(guests.sprites(2, tints));
    }
}
BENCHMARK(GuestsFrame);

} // namespace
