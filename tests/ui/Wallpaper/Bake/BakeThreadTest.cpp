// The desktop's bakes on the bake thread: the program's own Qt context on the test session's X server, a shared
// context of Qt's on the bake thread, and the main loop measured while the bake runs.

#include "Platform/RunLoop.h"
#include "Render/Bake/Baker.h"
#include "Render/Gpu/GPU.h"
#include "Render/Bake/PlateCache.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/Bake/ThreadedMeadowBake.h"
#include "Wallpaper/Hosting/X11/QtGlContext.h"

#include "ui/DesktopSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<render::GPU> desktopGpu() {
    auto context = QtGlContext::create();
    if (!context) {
        ADD_FAILURE() << context.error().message;
        return nullptr;
    }
    // The deep path, whose bakes carry live blades for the thread to bring along (the flat path's hold none).
    render::GPU::Options options;
    options.path = render::CompositionPath::deep;
    auto gpu = render::GPU::adopt(std::move(context).value(), options);
    if (!gpu) {
        ADD_FAILURE() << gpu.error().message;
        return nullptr;
    }
    return std::move(gpu).value();
}

// Feeds a bake one pass at a time from its completions, as a screen host does.
void feed(const std::shared_ptr<MeadowBake>& bake, int& passes) {
    if (bake->isComplete()) return;
    std::weak_ptr<MeadowBake> weak = bake;
    if (bake->encodePass([weak, &passes] {
            ++passes;
            if (auto b = weak.lock()) feed(b, passes);
        })) {
        return;
    }
    ADD_FAILURE() << "the bake took no pass";
}

// The same bake done on the main thread pass by pass, the way it was done before the bake thread: what a bake on the
// thread must equal.
render::Meadow mainThreadBake(const std::shared_ptr<render::GPU>& gpu, const render::BakeSettings& settings,
                              const scene::Theme& theme) {
    render::Baker baker(gpu, settings, theme);
    while (!baker.isComplete()) {
        auto buffer = baker.encode(1);
        if (!buffer) {
            ADD_FAILURE() << "the main-thread bake took no pass";
            return {};
        }
        buffer->waitUntilCompleted();
    }
    return baker.meadow();
}

TEST(BakeThread, TheMainLoopKeepsTurningWhileADesktopBakeRunsAndThePlateEqualsAMainThreadBake) {
    auto gpu = desktopGpu();
    ASSERT_TRUE(gpu);
    const std::filesystem::path plates = testing::DesktopSession::folder() + "/bake-thread-plates";
    render::PlateCache::setRoot(plates);

    render::BakeSettings settings;
    settings.width = 320;
    settings.height = 180;
    settings.passes = 2;
    const scene::Theme theme = scene::Theme::standard();

    platform::RunLoop& loop = platform::RunLoop::main();
    GpuMeadowBakery bakery(gpu, loop);
    std::shared_ptr<MeadowBake> bake = bakery.start(settings, theme);
    ASSERT_TRUE(bakery.bakeThread());

    // A 50 ms timer stands for the frames and the tray menu: how late does it ever fire?
    Clock::time_point last = Clock::now();
    double worstGap = 0;
    int ticks = 0;
    const auto tick = loop.every(0.05, [&] {
        const Clock::time_point now = Clock::now();
        worstGap = std::max(worstGap, std::chrono::duration<double>(now - last).count());
        last = now;
        ++ticks;
    });
    const Clock::time_point start = Clock::now();
    int passes = 0;
    feed(bake, passes);
    const double startCost = std::chrono::duration<double>(Clock::now() - start).count();
    last = Clock::now();
    EXPECT_TRUE(testing::DesktopSession::runUntil([&] { return bake->isComplete(); }, std::chrono::seconds(240)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    loop.cancel(tick);
    std::printf("bake of %d passes on the bake thread: %.2f s; the main loop turned %d times, its worst gap %.3f s; "
                "asking for the first pass took %.4f s\n",
                settings.passes, seconds, ticks, worstGap, startCost);

    ASSERT_TRUE(bake->isComplete());
    EXPECT_EQ(passes, settings.passes);
    EXPECT_FLOAT_EQ(bake->progress(), 1.0f);
    EXPECT_LT(startCost, 0.05) << "the first pass runs on the bake thread, not in the caller";
    EXPECT_GT(ticks, static_cast<int>(seconds / 0.05 / 2)) << "the timer kept firing during the bake";
    EXPECT_LT(worstGap, 0.25) << "a 50 ms timer fired late while the bake ran";

    const render::Meadow meadow = bake->meadow();
    ASSERT_TRUE(meadow.plate);
    ASSERT_TRUE(meadow.field);
    EXPECT_EQ(meadow.plate->width(), settings.width);
    EXPECT_TRUE(meadow.blades) << "the live blades came along";

    // The plates read alike on the main context.
    const render::Meadow reference = mainThreadBake(gpu, settings, theme);
    ASSERT_TRUE(reference.plate && reference.field);
    EXPECT_TRUE(meadow.plate->read(0) == reference.plate->read(0)) << "the plate differs from a main-thread bake";
    EXPECT_TRUE(meadow.field->read(0) == reference.field->read(0)) << "the field differs from a main-thread bake";
    ASSERT_TRUE(reference.blades);
    EXPECT_EQ(meadow.blades->data(), reference.blades->data());

    // Stored from the bake thread, then found by the main thread.
    bake->store();
    bakery.bakeThread()->waitUntilIdle();
    render::PlateCache::io().waitUntilIdle();
    EXPECT_TRUE(bakery.cached(settings, theme)) << "the threaded bake was kept in the plate cache";

    // Letting a bake go in the middle releases it on the bake thread without waiting for its passes.
    std::shared_ptr<MeadowBake> dropped = bakery.start(settings, scene::Theme::standard());
    int droppedPasses = 0;
    feed(dropped, droppedPasses);
    dropped.reset();
    bakery.bakeThread()->waitUntilIdle();
    testing::DesktopSession::run(std::chrono::milliseconds(50));
    EXPECT_EQ(droppedPasses, 0) << "a let-go bake reports nothing";
    render::PlateCache::setRoot(std::nullopt);
}

// A desktop bake of more passes than a draft needs hands one draft up, after its first passes, while it goes on; the
// finished set is no draft, and only the finished set reaches the plate cache.
TEST(BakeThread, ABakeHandsUpOneDraftAfterItsFirstPassesAndKeepsOnlyTheFinishedSet) {
    auto gpu = desktopGpu();
    ASSERT_TRUE(gpu);
    const std::filesystem::path plates = testing::DesktopSession::folder() + "/bake-thread-drafts";
    render::PlateCache::setRoot(plates);
    render::BakeSettings settings;
    settings.width = 160;
    settings.height = 90;
    settings.passes = ThreadedMeadowBake::draftPasses + 2;
    const scene::Theme& theme = scene::Theme::firstSnow();

    platform::RunLoop& loop = platform::RunLoop::main();
    GpuMeadowBakery bakery(gpu, loop);
    std::shared_ptr<MeadowBake> bake = bakery.start(settings, theme);
    ASSERT_TRUE(bakery.bakeThread());
    int passes = 0;
    std::vector<int> draftsAt;
    std::optional<render::Meadow> draft;
    std::function<void()> next = [&] {
        if (std::optional<render::Meadow> d = bake->takeDraft()) {
            draftsAt.push_back(passes);
            draft = d;
        }
        if (bake->isComplete()) return;
        ASSERT_TRUE(bake->encodePass([&] {
            ++passes;
            next();
        }));
    };
    next();
    EXPECT_TRUE(testing::DesktopSession::runUntil([&] { return bake->isComplete(); }, std::chrono::seconds(240)));
    ASSERT_EQ(draftsAt.size(), 1u) << "one draft, taken once";
    EXPECT_LE(draftsAt[0], ThreadedMeadowBake::draftPasses) << "the draft comes after the first passes";
    ASSERT_TRUE(draft);
    EXPECT_TRUE(draft->draft);
    ASSERT_TRUE(draft->plate);
    EXPECT_EQ(draft->plate->width(), settings.width);
    EXPECT_TRUE(draft->sunlight) << "the first snow's draft has its direct light";
    EXPECT_TRUE(draft->blades) << "the live blades came along with the draft";
    const render::Meadow finished = bake->meadow();
    EXPECT_FALSE(finished.draft);
    EXPECT_NE(finished.plate, draft->plate);
    EXPECT_FALSE(bake->takeDraft()) << "a finished bake offers no draft";

    render::PlateCache::store(*draft, settings, theme);
    render::PlateCache::io().waitUntilIdle();
    EXPECT_FALSE(bakery.cached(settings, theme)) << "a draft is never kept";
    bake->store();
    bakery.bakeThread()->waitUntilIdle();
    render::PlateCache::io().waitUntilIdle();
    EXPECT_TRUE(bakery.cached(settings, theme));
    render::PlateCache::setRoot(std::nullopt);
}

// Waits, without turning the main loop, until the bake thread has finished `passes` passes of the bake.
bool waitForPassesOnTheThread(const ThreadedMeadowBake& bake, int passes, std::chrono::seconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (bake.passesFinished() < passes) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A bake that runs by itself goes from pass to pass on the bake thread while the main loop is held still (as when
// the main thread composes a draft's frame on the same rasteriser); the progress, the draft and the finished set
// reach the main thread once its loop turns, and the plates are those of a bake fed pass by pass.
TEST(BakeThread, ARunningBakeGoesFromPassToPassWhileTheMainLoopIsHeldAndBakesTheSamePlates) {
    auto gpu = desktopGpu();
    ASSERT_TRUE(gpu);
    render::PlateCache::setRoot(testing::DesktopSession::folder() + "/bake-thread-runs");
    render::BakeSettings settings;
    settings.width = 160;
    settings.height = 90;
    settings.passes = ThreadedMeadowBake::draftPasses + 3;
    const scene::Theme& theme = scene::Theme::named("meadow-dusk");

    platform::RunLoop& loop = platform::RunLoop::main();
    GpuMeadowBakery bakery(gpu, loop);
    std::shared_ptr<MeadowBake> bake = bakery.start(settings, theme);
    auto* threaded = dynamic_cast<ThreadedMeadowBake*>(bake.get());
    ASSERT_TRUE(threaded);
    std::vector<float> seen;
    std::optional<render::Meadow> draft;
    ASSERT_TRUE(bake->run([&] {
        seen.push_back(bake->progress());
        if (std::optional<render::Meadow> d = bake->takeDraft()) draft = d;
    }));
    EXPECT_FALSE(bake->encodePass([] {})) << "a running bake is not fed as well";

    // The main loop does not turn here: every pass is baked all the same.
    ASSERT_TRUE(waitForPassesOnTheThread(*threaded, settings.passes, std::chrono::seconds(240)));
    EXPECT_TRUE(seen.empty()) << "reports wait for the main loop";
    EXPECT_FALSE(bake->isComplete()) << "the main thread learns of the finished set from its loop only";

    EXPECT_TRUE(testing::DesktopSession::runUntil([&] { return bake->isComplete(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(bake->isComplete());
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_TRUE(draft) << "the draft came up with a report";
    EXPECT_TRUE(draft->draft);

    const render::Meadow meadow = bake->meadow();
    ASSERT_TRUE(meadow.plate && meadow.field);
    const render::Meadow reference = mainThreadBake(gpu, settings, theme);
    ASSERT_TRUE(reference.plate && reference.field);
    EXPECT_TRUE(meadow.plate->read(0) == reference.plate->read(0)) << "the plate differs from a bake fed by pass";
    EXPECT_TRUE(meadow.field->read(0) == reference.field->read(0)) << "the field differs from a bake fed by pass";

    bake->store();
    bakery.bakeThread()->waitUntilIdle();
    render::PlateCache::io().waitUntilIdle();
    EXPECT_TRUE(bakery.cached(settings, theme));
    render::PlateCache::setRoot(std::nullopt);
}

// A running bake let go of in the middle (a theme switch, a screen removed, quitting) stops within the pass it is
// in: the thread is idle soon after, no report reaches the main thread, and nothing of it is cached.
TEST(BakeThread, ARunningBakeLetGoOfMidBakeStopsAtOnceAndLeavesNothing) {
    auto gpu = desktopGpu();
    ASSERT_TRUE(gpu);
    render::PlateCache::setRoot(testing::DesktopSession::folder() + "/bake-thread-cancel");
    render::BakeSettings settings;
    settings.width = 160;
    settings.height = 90;
    settings.passes = 40;
    const scene::Theme theme = scene::Theme::standard();

    platform::RunLoop& loop = platform::RunLoop::main();
    GpuMeadowBakery bakery(gpu, loop);
    std::shared_ptr<MeadowBake> bake = bakery.start(settings, theme);
    auto* threaded = dynamic_cast<ThreadedMeadowBake*>(bake.get());
    ASSERT_TRUE(threaded);
    int reports = 0;
    ASSERT_TRUE(bake->run([&reports] { ++reports; }));
    ASSERT_TRUE(waitForPassesOnTheThread(*threaded, 2, std::chrono::seconds(120)));
    const Clock::time_point perPassFrom = Clock::now();
    const int from = threaded->passesFinished();
    ASSERT_TRUE(waitForPassesOnTheThread(*threaded, from + 1, std::chrono::seconds(120)));
    const double pass = std::chrono::duration<double>(Clock::now() - perPassFrom).count();

    bake.reset();
    const Clock::time_point dropped = Clock::now();
    bakery.bakeThread()->waitUntilIdle();
    const double stopped = std::chrono::duration<double>(Clock::now() - dropped).count();
    testing::DesktopSession::run(std::chrono::milliseconds(100));
    std::printf("a pass took %.3f s; the let-go bake stopped after %.3f s\n", pass, stopped);
    EXPECT_LT(stopped, 3 * pass + 1.0) << "the bake thread went on with a let-go bake";
    EXPECT_EQ(reports, 0) << "a let-go bake reports nothing";
    render::PlateCache::io().waitUntilIdle();
    EXPECT_FALSE(bakery.cached(settings, theme)) << "nothing half-baked is kept";
    render::PlateCache::setRoot(std::nullopt);
}

// A bake told to run whose thread has no context goes on by itself on the main thread, pass by pass, with a
// report after each, and finishes as it would there.
TEST(BakeThread, ARunningBakeWhoseThreadHasNoContextGoesOnOnTheMainThread) {
    auto gpu = desktopGpu();
    ASSERT_TRUE(gpu);
    auto thread = std::make_shared<render::BakeThread>(nullptr, render::GPUOptions{}, "Fernlow.nobake");
    render::BakeSettings settings;
    settings.width = 80;
    settings.height = 45;
    settings.passes = 3;
    platform::RunLoop& loop = platform::RunLoop::main();
    auto bake = std::make_shared<ThreadedMeadowBake>(thread, gpu, loop, settings, scene::Theme::standard());
    std::vector<float> seen;
    ASSERT_TRUE(bake->run([&] { seen.push_back(bake->progress()); }));
    ASSERT_TRUE(testing::DesktopSession::runUntil([&] { return !seen.empty(); }, std::chrono::seconds(120)));
    EXPECT_FALSE(bake->encodePass([] {})) << "a running bake is not fed as well, on the main thread either";
    // A pass baked on the main thread counts once encoded; its report comes once the GPU has done it.
    EXPECT_TRUE(testing::DesktopSession::runUntil([&] { return seen.size() >= 3; }, std::chrono::seconds(120)));
    testing::DesktopSession::run(std::chrono::milliseconds(100));
    ASSERT_TRUE(bake->isComplete());
    EXPECT_TRUE(thread->unavailable());
    EXPECT_EQ(seen, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f})) << "one report a pass, the last when complete";
    const render::Meadow meadow = bake->meadow();
    ASSERT_TRUE(meadow.plate);
    EXPECT_EQ(meadow.plate->width(), settings.width);
}

} // namespace
} // namespace fernlow::wallpaper
