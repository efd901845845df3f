// The cost of one displayed frame of a full golden meadow on a 1920 × 1080 drawable: the GPU time of composing it
// on the context at hand (each frame is encoded, committed and waited for, so the time is bounded by the GPU
// finishing it), on the multisampled path with live blades and on the flat path, next to the processor's cost of
// stepping the scene and building its frame. The plate set is baked once, with few passes: the frame's cost does
// not depend on how long the plate was refined.
#include "Render/Bake/Baker.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"

#include "Frame/FrameData.h"
#include "Scene/Pasture/Simulation.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using fernlow::render::Baker;
using fernlow::render::BakeSettings;
using fernlow::render::Compositor;
using fernlow::render::GPU;
using fernlow::render::Meadow;
using fernlow::render::PixelFormat;
using fernlow::render::Texture;
using fernlow::render::TextureUsage;
using fernlow::scene::Simulation;
using fernlow::scene::Theme;

constexpr int width = 1920;
constexpr int height = 1080;

struct Stage {
    std::shared_ptr<GPU> gpu;
    std::unique_ptr<Compositor> compositor;
    Meadow meadow;
    std::shared_ptr<Texture> drawable;
    std::unique_ptr<Simulation> scene;
};

Stage& stage() {
    static Stage* made = [] {
        auto* s = new Stage();
        auto gpu = GPU::makeHeadless();
        if (!gpu) {
            std::fprintf(stderr, "no GPU context: %s\n", gpu.error().message.c_str());
            return s;
        }
        s->gpu = std::move(gpu).value();
        s->compositor = std::make_unique<Compositor>(s->gpu, PixelFormat::bgra8UnormSrgb);
        Baker baker(s->gpu, BakeSettings{width, height, 4, 7, false}, Theme::golden());
        while (!baker.isComplete()) {
            auto commands = baker.encode(1);
            if (!commands) break;
            commands->waitUntilCompleted();
        }
        s->meadow = baker.meadow();
        s->drawable = s->gpu->texture(PixelFormat::bgra8UnormSrgb, width, height,
                                      TextureUsage::shaderRead | TextureUsage::renderTarget, "drawable");
        s->scene = std::make_unique<Simulation>(fernlow::scene::float2{width, height}, Theme::golden(), 7);
        s->scene->setLocalLook(fernlow::scene::SheepLook());
        for (int i = 0; i < 60; ++i) s->scene->step(1.0f / 30);
        return s;
    }();
    return *made;
}

enum class Content { meadow, plateOnly, noSheep };

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void composeFrames(benchmark::State& state, bool spareBlades, Content content = Content::meadow) {
    Stage& s = stage();
    if (!s.compositor) {
        state.SkipWithError("no GPU context");
        return;
    }
    Compositor::sparesBlades = spareBlades;
    fernlow::frame::FrameData frame = s.scene->frame(1.0f);
    if (content == Content::plateOnly) frame = fernlow::frame::FrameData{};
    if (content == Content::noSheep) {
        frame.sheep.clear();
        frame.stack.clear();
    }
    // Settle the cloud pictures and the press map first, as a running meadow has them.
    for (int i = 0; i < 3; ++i) {
        auto commands = s.gpu->queue().commandBuffer();
        s.compositor->draw(frame, s.meadow, s.drawable, *commands);
        commands->commit();
        commands->waitUntilCompleted();
    }
    // The processor time of the whole process (a software rasteriser's threads included) a frame: with other work on
    // the machine the wall time varies far more than this does.
    const double cpuBefore = processSeconds();
    for (auto _ : state) {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        auto commands = s.gpu->queue().commandBuffer();
        s.compositor->draw(frame, s.meadow, s.drawable, *commands);
        commands->commit();
        commands->waitUntilCompleted();
        glFinish();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    state.counters["cpu_ms"] =
        1000 * (processSeconds() - cpuBefore) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["deep"] = s.compositor->lastFrame().deep ? 1 : 0;
    state.counters["draws"] = static_cast<double>(s.compositor->lastFrame().draws.size());
    state.counters["sheep"] = static_cast<double>(frame.sheep.size());
    state.counters["clouds"] = static_cast<double>(frame.clouds.size());
    Compositor::sparesBlades = false;
}

void BM_ComposeFrameWithLiveBlades(benchmark::State& state) { composeFrames(state, false); }
BENCHMARK(BM_ComposeFrameWithLiveBlades)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ComposeFrameFlat(benchmark::State& state) { composeFrames(state, true); }
BENCHMARK(BM_ComposeFrameFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame's parts on the flat path: the plate alone, and everything but the sheep.
void BM_ComposePlateOnlyFlat(benchmark::State& state) { composeFrames(state, true, Content::plateOnly); }
BENCHMARK(BM_ComposePlateOnlyFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ComposeWithoutSheepFlat(benchmark::State& state) { composeFrames(state, true, Content::noSheep); }
BENCHMARK(BM_ComposeWithoutSheepFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The processor's part of the same frame: one frame's sub-steps of the scene and the building of its frame data.
void BM_StepAndBuildFrame(benchmark::State& state) {
    Simulation scene(fernlow::scene::float2{width, height}, Theme::golden(), 7);
    scene.setLocalLook(fernlow::scene::SheepLook());
    for (auto _ : state) {
        scene.step(1.0f / 30);
        fernlow::frame::FrameData frame = scene.frame(1.0f);
        benchmark::DoNotOptimize(frame.sheep.data());
    }
    state.counters["sheep"] = static_cast<double>(scene.flock().sheep().size());
}
BENCHMARK(BM_StepAndBuildFrame)->Unit(benchmark::kMicrosecond);

} // namespace
