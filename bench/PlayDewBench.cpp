// The cost of live play and the dews in a pasture of six people: one sub-step of the touch update with twelve
// drops fanned out on the ring, the sprite pass that draws them, the play poses of a held lean, and the labels.
#include "Records/TouchFeed.h"
#include "Scene/Play/PlayBus.h"
#include "Scene/Pasture/Simulation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using fernlow::scene::Simulation;
using fernlow::scene::Theme;
namespace circle = fernlow::circle;

constexpr fernlow::scene::float2 view{1920, 1080};

circle::CircleMember member(const std::string& id) {
    circle::CircleMember m;
    m.id = id;
    m.name = id;
    m.timeZone = "UTC";
    m.updated = 1.7e9;
    return m;
}

// A pasture with the user and five friends, twelve friends' dews waiting (more than the pasture holds, the
// most the sprite pass draws), all grown.
void waitingPasture(Simulation& scene) {
    scene.members().setCircleEpoch(1.7e9);
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    snapshot.members = {member("me")};
    std::vector<circle::DewInfo> dews;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "friend-" + std::to_string(i);
        if (i < 5) snapshot.members.push_back(member(id));
        dews.push_back({id, {{id + "-t", id, "me", 1.7e9 + i, 1.7e9 + i, 2, {}}}});
    }
    scene.applyCircle(snapshot);
    for (const auto& s : scene.flock().sheep()) s->spawn = 1;
    circle::TouchFeed::post(std::move(dews), {}, false);
}

void BM_DewsOnTheRing(benchmark::State& state) {
    Simulation scene(view, Theme::golden(), 7);
    waitingPasture(scene);
    for (int i = 0; i < 30; ++i) scene.step(1.0f / 30);
    const auto anchor = scene.stage().dews().anchor;
    if (anchor) {
        scene.pointerDown(*anchor);
        for (int i = 0; i < 6; ++i) scene.step(1.0f / 30);
    }
    std::vector<fernlow::frame::SpriteInstance> sprites;
    for (auto _ : state) {
        scene.updateTouches(1.0f / 30);
        sprites.clear();
        scene.dewSprites(2, sprites);
        benchmark::DoNotOptimize(sprites.data());
    }
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_DewsOnTheRing);

void BM_LeanAndLabels(benchmark::State& state) {
    Simulation scene(view, Theme::golden(), 7);
    waitingPasture(scene);
    circle::PlayEvent down;
    down.kind = circle::PlayEvent::Kind::down;
    down.from = "friend-0";
    down.to = "me";
    scene.react(down);
    circle::PlayEvent move = down;
    move.kind = circle::PlayEvent::Kind::move;
    for (auto _ : state) {
        scene.react(move);
        scene.advancePlay(1.0f / 30);
        scene.time += 1.0 / 30;
        benchmark::DoNotOptimize(scene.sceneLabels(true));
    }
}
BENCHMARK(BM_LeanAndLabels);

} // namespace
