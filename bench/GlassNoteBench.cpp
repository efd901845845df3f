#include "Records/GlassDrawing.h"
#include "Scene/Visits/GlassWriting.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using fernlow::circle::GlassDrawing;

// The heaviest note the glass accepts: 40 strokes of 300 captured points each, every one a wavy line, so that the
// simplification has many more candidates than its budget of 240 points.
std::vector<GlassDrawing::Stroke> heavyNote() {
    std::vector<GlassDrawing::Stroke> strokes;
    for (int s = 0; s < GlassDrawing::maxStrokes; ++s) {
        GlassDrawing::Stroke stroke;
        for (int i = 0; i < 300; ++i) {
            const float a = static_cast<float>(i) / 299.0f;
            stroke.push_back({a, 0.5f + 0.45f * std::sin(9.0f * a + static_cast<float>(s)) * std::cos(3.0f * a)});
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

// Once per note sent.
void captureHeavyNote(benchmark::State& state) {
    const std::vector<GlassDrawing::Stroke> strokes = heavyNote();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlassDrawing::capturing(strokes));
    }
}
BENCHMARK(captureHeavyNote);

// Once per note received.
void decodeHeavyNote(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = GlassDrawing::capturing(heavyNote())->bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlassDrawing::fromBytes(bytes));
    }
}
BENCHMARK(decodeHeavyNote);

// Once per frame while a sheep writes.
void sampleWriting(benchmark::State& state) {
    const auto writing =
        fernlow::scene::GlassWriting::make(fernlow::circle::VisitReason::hello, GlassDrawing::capturing(heavyNote()));
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writing->sample(t));
        t = std::fmod(t + 0.016f, writing->duration);
    }
}
BENCHMARK(sampleWriting);

} // namespace
