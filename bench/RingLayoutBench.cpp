// The cost of laying a ring out while the user holds the press: the plain ring, and the searches at the screen's
// edges and in its corners, where the search does the most work.

#include "Scene/Ring/RingLayout.h"

#include <benchmark/benchmark.h>

namespace {

using fernlow::scene::RingLayout;
using fernlow::scene::SheepChoice;

const RingLayout::Rect screen{6, 6, 1428, 856};

void layout(benchmark::State& state, RingLayout::Point sheep, std::vector<RingLayout::Rect> avoid) {
    const std::vector<SheepChoice> items = SheepChoice::ring(true, std::nullopt, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RingLayout::make(items, sheep, 30, 71, screen, avoid));
    }
}

void PlainRing(benchmark::State& state) { layout(state, {720, 450}, {}); }
void BottomEdge(benchmark::State& state) { layout(state, {720, 30}, {}); }
void Corner(benchmark::State& state) { layout(state, {20, 20}, {}); }
void CornerUnderAPanel(benchmark::State& state) { layout(state, {1380, 800}, {{1200, 780, 234, 82}}); }

BENCHMARK(PlainRing);
BENCHMARK(BottomEdge);
BENCHMARK(Corner);
BENCHMARK(CornerUnderAPanel);

} // namespace
