/*
 * Checks a single screen host from its making to its end: the size it bakes at, the reveal and
 * fade, the time steps it gives the scene, the rates it runs at and how it holds back when the
 * surface or the processor cannot keep up. Most tests put a meadow in the cache first, so that the
 * host is revealed while it is made and its frame clock runs. Time comes from a manual loop; some
 * tests call tick themselves with chosen times to hit a limit exactly. The clock and the window
 * fade are also tested alone. The last tests play renderers of different speeds and costs and
 * check which rate the host settles on.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"
#include "unit/Scene/HeardReports.h"

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"

#include <gtest/gtest.h>

#include <functional>

namespace fernlow::wallpaper {
namespace {

using testing::FakeScene;
using testing::FakeSurface;
using testing::HostWorld;
using testing::screenInfo;
using Answer = FakeSurface::Answer;

const scene::Theme& golden() { return scene::Theme::standard(); }

// A host whose meadow comes from the cache, so it is revealed at once.
struct RevealedHost : HostWorld {
    explicit RevealedHost(ScreenInfo screen = screenInfo(1, 1440, 900)) {
        screens.list = {screen};
        // The cache has to be filled before the host is made, because make looks the meadow up
        // there. The mark 7 is what the surface then reports as drawn.
        bakery.putInCache(ScreenHost::bakeSettings(screen), golden(), 7);
        host = ScreenHost::make(environment, screen, golden(), false, std::nullopt);
    }
    // The newest scene. After resetFlock this is another object than before, so a reference taken
    // earlier still means the old scene.
    FakeScene& scene() { return *scenes.back(); }
    FakeSurface& window() { return surface(host->displayID()); }

    std::shared_ptr<ScreenHost> host;
};

TEST(ScreenHostTest, DrawableScaleAndBakeSize) {
    struct Case {
        double width, height, scale;
        float pixelScale;
        int pixelsWide, pixelsHigh;
    };
    // Where the screen's full scale would give 5120x2880, 10240x5760 or 2700x4800 pixels, a lower
    // scale is expected. For the upright screen 3840 / 1600 = 2.4, and 900 * 2.4 = 2160. The
    // others keep their own scale, and 1366 * 1.25 = 1707.5 becomes 1708.
    const Case cases[] = {
        {2560, 1440, 2, 1.5f, 3840, 2160},
        {1440, 900, 2, 2.0f, 2880, 1800},
        {1920, 1080, 1, 1.0f, 1920, 1080},
        {5120, 2880, 2, 0.75f, 3840, 2160},
        // Halves round away from zero.
        {1366, 768, 1.25, 1.25f, 1708, 960},
        {900, 1600, 3, 2.4f, 2160, 3840},
    };
    for (const Case& c : cases) {
        ScreenInfo screen = screenInfo(1, c.width, c.height, c.scale);
        EXPECT_FLOAT_EQ(ScreenHost::pixelScale(screen), c.pixelScale) << c.width << "x" << c.height;
        render::BakeSettings settings = ScreenHost::bakeSettings(screen);
        EXPECT_EQ(settings.width, c.pixelsWide) << c.width << "x" << c.height;
        EXPECT_EQ(settings.height, c.pixelsHigh) << c.width << "x" << c.height;
        // Passes, seed and the gallery flag are the same for all sizes; only width and height
        // follow the screen.
        EXPECT_EQ(settings.passes, 64);
        EXPECT_EQ(settings.seed, 7u);
        EXPECT_FALSE(settings.gallery);
    }
}

TEST(ScreenHostTest, SignatureNamesFrameAndScale) {
    EXPECT_EQ(ScreenHost::signature(screenInfo(1, 1440, 900, 2)), "(0.0, 0.0, 1440.0, 900.0)@2.0");
    // The frame comes as x, y, width and height, then the scale. A whole number keeps one decimal
    // and 1.25 keeps both of its own.
    EXPECT_EQ(ScreenHost::signature(screenInfo(1, 1366, 768, 1.25, -1366)), "(-1366.0, 0.0, 1366.0, 768.0)@1.25");
    // Two screens with the same frame still differ by their scale, which changes the pixels to
    // bake.
    EXPECT_NE(ScreenHost::signature(screenInfo(1, 1440, 900, 2)), ScreenHost::signature(screenInfo(1, 1440, 900, 1)));
}

TEST(ScreenHostTest, CreationShowsNothingUntilTheMeadowIsThere) {
    HostWorld world;
    ScreenInfo screen = screenInfo(1, 1440, 900, 2);
    world.screens.list = {screen};
    auto host = ScreenHost::make(world.environment, screen, golden(), false, std::nullopt);

    FakeSurface& window = world.surface(1);
    EXPECT_TRUE(window.isOrderedFront());
    EXPECT_EQ(window.alpha(), 0);
    EXPECT_FALSE(host->isRevealed());
    // The frame clock is made only at the reveal, so a host that waits for its bake costs no
    // ticks.
    EXPECT_EQ(host->frameClock(), nullptr);
    EXPECT_EQ(host->bakeProgress(), 0.0f);
    EXPECT_TRUE(host->isBaking());
    // The seed is the whole seconds of the wall clock.
    EXPECT_EQ(world.seeds.back(), 1'700'000'000u);

    // No pass is finished in these five seconds, so the bake stays where it is and the scene must
    // not move unseen.
    world.loop.advance(5);
    EXPECT_EQ(world.scenes.back()->steps.size(), 0u);
    EXPECT_TRUE(window.drawn.empty());
}

TEST(ScreenHostTest, WindowOnlyHostBakesAndShowsNothing) {
    HostWorld world;
    ScreenInfo screen = screenInfo(1, 1440, 900);
    auto host = ScreenHost::make(world.environment, screen, golden(), true, std::nullopt);
    EXPECT_FALSE(world.surface(1).isOrderedFront());
    // Not even the cache is asked: all work on the meadow waits until the host is shown.
    EXPECT_EQ(world.bakery.cacheLookups, 0);
    EXPECT_EQ(world.queue.size(), 0u);
    EXPECT_FALSE(host->hasMeadow());
}

TEST(ScreenHostTest, CachedMeadowRevealsWithAForcedFrameAndAFade) {
    RevealedHost world;
    EXPECT_TRUE(world.host->isRevealed());
    EXPECT_FALSE(world.host->isDraft());
    EXPECT_EQ(world.queue.size(), 0u);
    ASSERT_NE(world.host->frameClock(), nullptr);
    EXPECT_EQ(world.host->appliedFPS(), 30);
    // The loop has not moved yet, so this one frame was drawn during make. Without it the fade
    // would bring up a window with nothing in it.
    ASSERT_EQ(world.window().drawn.size(), 1u);
    EXPECT_EQ(world.window().drawn[0], 7);
    // The first frame steps 1/60 s.
    ASSERT_EQ(world.scene().steps.size(), 1u);
    EXPECT_FLOAT_EQ(world.scene().steps[0], 1.0f / 60);

    // Half way through the fade the alpha is near a half; the wide bounds allow for the step at
    // which the timer last ran.
    world.loop.advance(0.45);
    EXPECT_GT(world.window().alpha(), 0.3);
    EXPECT_LT(world.window().alpha(), 0.7);
    // Together 0.91 s, just past the end of the fade. The alpha has to be exactly 1, not merely
    // close to it.
    world.loop.advance(0.46);
    EXPECT_EQ(world.window().alpha(), 1);
    // The fade's timer is gone; what is left is the frame clock.
    EXPECT_EQ(world.loop.timerCount(), 1u);
    for (std::size_t i = 1; i < world.window().alphas.size(); ++i) {
        EXPECT_GE(world.window().alphas[i], world.window().alphas[i - 1]);
    }
}

TEST(ScreenHostTest, FramesFollowTheClockAtTheAppliedRate) {
    RevealedHost world;
    // The frame drawn at the reveal is already counted here and has to be taken off below.
    long before = world.host->framesDrawn();
    world.loop.advance(1.0);
    // 30 ticks in a second, each drawn and stepped once for 1/30 s.
    EXPECT_EQ(world.host->framesDrawn() - before, 30);
    ASSERT_GE(world.scene().steps.size(), 2u);
    EXPECT_NEAR(world.scene().steps.back(), 1.0 / 30, 1e-6);
    EXPECT_FLOAT_EQ(world.scene().lastScale, 1.0f);
}

TEST(ScreenHostTest, TimeStepIsClampedAndSplitIntoThirtiethsAtMost) {
    struct Case {
        double gap;
        std::size_t steps;
        float each;
    };
    // The gap is divided into equal steps, as few as keep each at 1/30 s or less. 0.05 s is one
    // and a half thirtieths and gives two steps of 0.025 s, not one full step and a rest. The
    // longest gap is first cut to 0.25 s, and 0.25 / 8 = 1/32.
    const Case cases[] = {
        {0.4, 8, 1.0f / 32}, // clamped to 0.25 s
        {0.1, 3, 0.1f / 3},
        {1.0 / 60, 1, 1.0f / 60},
        {0.05, 2, 0.025f},
    };
    for (const Case& c : cases) {
        RevealedHost world;
        // Fast enough that no gap here falls under the skip rule.
        world.host->setPace(Pace::running(60, 60));
        // Ten seconds ahead of the loop, so this tick itself follows a long gap. It only sets the
        // time that the next gap is measured from, and its own steps are left out by counting
        // after it.
        double start = world.loop.time() + 10;
        world.host->tick(start);
        std::size_t before = world.scene().steps.size();
        world.host->tick(start + c.gap);
        std::vector<float> steps(world.scene().steps.begin() + static_cast<long>(before), world.scene().steps.end());
        ASSERT_EQ(steps.size(), c.steps) << c.gap;
        for (float step : steps) EXPECT_FLOAT_EQ(step, c.each) << c.gap;
    }
}

TEST(ScreenHostTest, SkipRuleDropsTicksSoonerThanSixTenthsOfAnInterval) {
    RevealedHost world;
    ASSERT_EQ(world.host->appliedFPS(), 30);
    double start = world.loop.time() + 1;
    world.host->tick(start);
    long drawn = world.host->framesDrawn();
    std::size_t steps = world.scene().steps.size();

    // At 30 frames a second six tenths of the interval are 0.02 s, so 0.015 s is too soon and
    // 0.021 s is late enough. The dropped tick does not count as the last one, or the next would
    // be only 0.006 s after it and be dropped too.
    world.host->tick(start + 0.015);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
    EXPECT_EQ(world.scene().steps.size(), steps);

    world.host->tick(start + 0.021);
    EXPECT_EQ(world.host->framesDrawn(), drawn + 1);
}

TEST(ScreenHostTest, StalledDrawablesBackOffAndAPromptOneResets) {
    RevealedHost world;
    FakeSurface& window = world.window();
    double t = world.loop.time() + 1;
    // One answer is used up for each drawable asked for. After these three the surface gives
    // drawables promptly again.
    window.answers = {Answer::none, Answer::none, Answer::none};

    world.host->tick(t);
    EXPECT_EQ(world.host->stallBackoff(), 1);
    EXPECT_EQ(world.host->stalledUntil(), t + 1);

    // Held back: the tick is dropped without a step or a drawable request.
    int requests = window.requests;
    std::size_t steps = world.scene().steps.size();
    world.host->tick(t + 0.5);
    EXPECT_EQ(window.requests, requests);
    EXPECT_EQ(world.scene().steps.size(), steps);

    // The hold ends exactly at t + 1, so this tick asks again and fails. The wait doubles: 1 s to
    // t + 1, 2 s to t + 3, 4 s to t + 7.
    world.host->tick(t + 1);
    EXPECT_EQ(world.host->stallBackoff(), 2);
    world.host->tick(t + 3);
    EXPECT_EQ(world.host->stallBackoff(), 4);
    EXPECT_EQ(world.host->stalledUntil(), t + 7);

    // A drag still moves the scene during the hold-back, but nothing is drawn.
    world.scene().dragging = true;
    long drawn = world.host->framesDrawn();
    requests = window.requests;
    steps = world.scene().steps.size();
    world.host->tick(t + 4);
    EXPECT_GT(world.scene().steps.size(), steps);
    EXPECT_EQ(window.requests, requests);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
    world.scene().dragging = false;

    // The first prompt drawable sets the wait back to zero at once instead of halving it, and its
    // frame is drawn.
    world.host->tick(t + 7);
    EXPECT_EQ(world.host->stallBackoff(), 0);
    EXPECT_EQ(world.host->framesDrawn(), drawn + 1);
}

TEST(ScreenHostTest, BackoffGrowsToFifteenSecondsAndASlowDrawableIsStillUsed) {
    RevealedHost world;
    FakeSurface& window = world.window();
    double t = world.loop.time() + 1;
    // The wait doubles up to 8 s; the next would be 16 s and is held at 15 s from then on.
    const double expected[] = {1, 2, 4, 8, 15, 15};
    for (double backoff : expected) {
        // A slow drawable lengthens the wait just as a missing one does, but since it did arrive
        // its frame is drawn and not thrown away.
        window.answers = {Answer::slow};
        long drawn = world.host->framesDrawn();
        world.host->tick(t);
        EXPECT_EQ(world.host->stallBackoff(), backoff);
        // Late, but drawn.
        EXPECT_EQ(world.host->framesDrawn(), drawn + 1);
        // The next tick comes exactly when the hold ends, the earliest time at which the host asks
        // again.
        t = world.host->stalledUntil();
    }
}

TEST(ScreenHostTest, NoCommandBufferDrawsNothing) {
    RevealedHost world;
    world.window().commandBuffers = false;
    long drawn = world.host->framesDrawn();
    world.loop.advance(0.5);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
    // The scene goes on moving although no frame can be sent, so it does not stand still and then
    // jump when drawing works again.
    EXPECT_GT(world.scene().steps.size(), 1u);
}

TEST(ScreenHostTest, PaceChangesApplyOnlyWhenTheyDiffer) {
    RevealedHost world;
    // Kept across the changes below: the rate is set on the same clock, which the check through
    // this pointer relies on.
    const FrameClock* clock = world.host->frameClock();
    ASSERT_NE(clock, nullptr);
    world.host->setPace(Pace::running(30, 60));
    EXPECT_EQ(world.host->appliedFPS(), 30);

    world.host->setPace(Pace::running(20, 30));
    EXPECT_EQ(world.host->appliedFPS(), 20);
    EXPECT_EQ(clock->framesPerSecond(), 20);

    // The first number of a running pace is the rate for a calm scene, the second the one for a
    // lively scene. The host notices the change while it ticks, so the loop has to move before the
    // rate is read.
    world.scene().lively = true;
    world.loop.advance(0.2);
    EXPECT_EQ(world.host->appliedFPS(), 30);

    // A trickle has one rate, so a lively scene no longer raises it.
    world.host->setPace(Pace::trickle());
    EXPECT_EQ(world.host->appliedFPS(), 12);
    world.loop.advance(0.2);
    EXPECT_EQ(world.host->appliedFPS(), 12);
    world.scene().lively = false;
    world.loop.advance(0.2);
    EXPECT_EQ(world.host->appliedFPS(), 12);
}

TEST(ScreenHostTest, StoppedHostKeepsNoTimerAndResumesWithAShortStep) {
    RevealedHost world;
    world.loop.advance(1);
    world.host->setPace(Pace::stopped());
    EXPECT_TRUE(world.host->frameClock()->isPaused());
    EXPECT_EQ(world.host->appliedFPS(), 0);
    // Stopping takes the timer out of the loop, so a covered desktop does not wake the process for
    // ticks it would drop.
    EXPECT_EQ(world.loop.timerCount(), 0u);

    long drawn = world.host->framesDrawn();
    std::size_t steps = world.scene().steps.size();
    world.loop.advance(30);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
    EXPECT_EQ(world.scene().steps.size(), steps);

    world.host->setPace(Pace::running(30, 60));
    EXPECT_EQ(world.host->appliedFPS(), 30);
    world.loop.advance(1.0 / 30);
    ASSERT_EQ(world.scene().steps.size(), steps + 1);
    // The 30 s of rest are not made up for. The first step after resuming is 1/60 s, as after the
    // reveal, and not the 0.25 s that a long gap is cut to.
    EXPECT_FLOAT_EQ(world.scene().steps.back(), 1.0f / 60);
}

TEST(ScreenHostTest, PaceSetBeforeTheRevealTakesEffectWithTheClock) {
    HostWorld world;
    ScreenInfo screen = screenInfo(1, 800, 600);
    world.screens.list = {screen};
    world.bakery.passes = 1;
    auto host = ScreenHost::make(world.environment, screen, golden(), false, std::nullopt);
    host->setPace(Pace::trickle());
    // There is no clock to apply the pace to yet. It is remembered and takes effect when the
    // finished pass brings the reveal.
    EXPECT_EQ(host->appliedFPS(), 0);

    ASSERT_TRUE(world.bakery.finishPass());
    world.loop.advance(ScreenHost::passGap);
    ASSERT_TRUE(host->isRevealed());
    EXPECT_EQ(host->appliedFPS(), 12);

    // A stopped pace pauses the new clock at once, after the first frame.
    HostWorld covered;
    covered.screens.list = {screen};
    covered.bakery.passes = 1;
    auto other = ScreenHost::make(covered.environment, screen, golden(), false, std::nullopt);
    other->setPace(Pace::stopped());
    ASSERT_TRUE(covered.bakery.finishPass());
    covered.loop.advance(ScreenHost::passGap);
    ASSERT_TRUE(other->isRevealed());
    EXPECT_TRUE(other->frameClock()->isPaused());
    // The pace is stopped, yet the reveal draws its one frame, so the window shows a still meadow
    // and not an empty surface.
    EXPECT_EQ(other->framesDrawn(), 1);
}

TEST(ScreenHostTest, ResetFlockGivesTheNewSceneTheSnapshotAgain) {
    RevealedHost world;
    world.loop.advance(0.1);
    FakeScene& first = world.scene();
    EXPECT_EQ(first.snapshots, 1);
    world.loop.advance(0.5);
    // The snapshot is given once for each scene, not at every frame.
    EXPECT_EQ(first.snapshots, 1);

    world.host->resetFlock(std::nullopt);
    ASSERT_EQ(world.scenes.size(), 2u);
    // The second seed is in milliseconds.
    EXPECT_NEAR(static_cast<double>(world.seeds.back()), static_cast<double>(world.seeds.front()) * 1000 + 600, 1.5);
    world.loop.advance(0.1);
    EXPECT_EQ(world.scene().snapshots, 1);
    EXPECT_NE(&world.scene(), &first);
}

TEST(ScreenHostTest, PointerIsPolledEachFrameAndKeptWhileItRests) {
    RevealedHost world;
    ScreenInfo::Point pointer{100, 200};
    world.environment.pointerLocation = [&pointer] { return std::optional(pointer); };
    // The fixture made its host before the pointer function was set, so a second host is made for
    // the same screen to have it.
    auto host = ScreenHost::make(world.environment, world.host->screen(), golden(), false, std::nullopt);
    world.loop.advance(0.1);
    ASSERT_TRUE(host->lastPointer().has_value());
    EXPECT_EQ(*host->lastPointer(), pointer);
    pointer = {300, 40};
    world.loop.advance(0.1);
    EXPECT_EQ(*host->lastPointer(), pointer);

    // A host that is not interactive stops reading the pointer and keeps the last place it saw, so
    // x stays 300 and does not become 5.
    host->setInteractive(false);
    pointer = {5, 5};
    world.loop.advance(0.1);
    EXPECT_EQ(host->lastPointer()->x, 300);
}

TEST(ScreenHostTest, PastureSceneIsSetUpForTheDesktop) {
    HostWorld world;
    // Without a scene factory the host builds the real pasture, whose settings are looked at
    // below.
    world.environment.makeScene = nullptr;
    const auto reports = std::make_shared<scene::HeardReports>();
    world.environment.reports = reports;
    std::optional<double> idle = 30;
    // Captured by reference, so the later changes of idle reach the scene without making the host
    // anew.
    world.environment.idleSeconds = [&idle] { return idle; };
    ScreenInfo screen = screenInfo(1, 1280, 800);
    world.bakery.putInCache(ScreenHost::bakeSettings(screen), golden(), 3);
    auto host = ScreenHost::make(world.environment, screen, golden(), false, scene::SheepLook{});

    auto* pasture = dynamic_cast<scene::Simulation*>(&host->scene());
    ASSERT_NE(pasture, nullptr);
    EXPECT_EQ(pasture->reports(), reports.get()) << "the desktop's scenes tell the hub what the user does";
    EXPECT_TRUE(pasture->menu().opensOnHold());
    EXPECT_EQ(pasture->visits.surface(), scene::VisitSurface::desktop);
    EXPECT_TRUE(pasture->flock().localLook().has_value());
    ASSERT_TRUE(pasture->someoneThere());
    // Idle for 30 s still counts as someone there and 121 s does not. When the idle time is
    // unknown, the scene takes it that someone is there.
    EXPECT_TRUE(pasture->someoneThere()());
    idle = 121;
    EXPECT_FALSE(pasture->someoneThere()());
    idle.reset();
    EXPECT_TRUE(pasture->someoneThere()());
    ASSERT_TRUE(pasture->desktopShows());
    EXPECT_TRUE(pasture->desktopShows()({10, 10}));

    world.loop.advance(0.5);
    // Half a second at 30 frames a second would give about 15; the low bound only shows that the
    // real scene draws steadily.
    EXPECT_GT(host->framesDrawn(), 5);
    // Without members the dews have no safe area to keep to.
    EXPECT_FALSE(pasture->stage().safe().has_value());

    // A companion without a look takes the user's own sheep out of the running scene; no new scene
    // is needed.
    host->updateCompanion(std::nullopt);
    EXPECT_FALSE(pasture->flock().localLook().has_value());
}

TEST(ScreenHostTest, OtherSceneKindsRunAndDrawToo) {
    HostWorld world;
    world.environment.makeScene = nullptr;
    ScreenInfo screen = screenInfo(1, 1280, 800);
    const scene::Theme& night = scene::Theme::named("night");
    world.bakery.putInCache(ScreenHost::bakeSettings(screen), night, 3);
    auto host = ScreenHost::make(world.environment, screen, night, false, std::nullopt);
    // The night theme has a scene that is no pasture, so the host must not count on having a
    // Simulation.
    EXPECT_EQ(dynamic_cast<scene::Simulation*>(&host->scene()), nullptr);
    world.loop.advance(0.5);
    EXPECT_GT(host->framesDrawn(), 5);
    EXPECT_FALSE(host->noteAudio().isSounding());
}

TEST(ScreenHostTest, InvalidateStopsEverything) {
    RevealedHost world;
    // The fade has only just begun here, so the host has to end both the fade's timer and the
    // clock's for the loop to be empty.
    world.host->invalidate();
    EXPECT_FALSE(world.host->isValid());
    EXPECT_EQ(world.host->frameClock(), nullptr);
    EXPECT_FALSE(world.window().isOrderedFront());
    EXPECT_EQ(world.loop.timerCount(), 0u);
    long drawn = world.host->framesDrawn();
    world.loop.advance(2);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
}

TEST(FrameClockTest, TicksAtItsRateAndKeepsNoTimerWhilePaused) {
    platform::ManualRunLoop loop;
    std::vector<double> ticks;
    FrameClock clock(loop, loop.clock(), [&ticks](double now) { ticks.push_back(now); });
    // The clock starts at 60 ticks a second without being told. The sixth tick comes at 0.1 s and
    // the seventh would come at about 0.117 s.
    loop.advance(0.11);
    EXPECT_EQ(ticks.size(), 6u);

    clock.setFramesPerSecond(10);
    ticks.clear();
    loop.advance(1);
    EXPECT_EQ(ticks.size(), 10u);

    clock.pause();
    EXPECT_EQ(loop.timerCount(), 0u);
    // A new rate during the pause is only noted. It must not bring the timer back, and it takes
    // effect at resume: 10 ticks from before and 20 new ones make 30.
    clock.setFramesPerSecond(20);
    loop.advance(1);
    EXPECT_EQ(ticks.size(), 10u);

    clock.resume();
    loop.advance(1);
    EXPECT_EQ(ticks.size(), 30u);
    clock.invalidate();
    // Invalidating is final: a resume that comes after it does not start a timer again.
    clock.resume();
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(WindowFadeTest, EasesFromZeroToExactlyOne) {
    EXPECT_EQ(WindowFade::eased(0), 0);
    EXPECT_EQ(WindowFade::eased(1), 1);
    EXPECT_DOUBLE_EQ(WindowFade::eased(0.5), 0.5);
    // Below the straight line near the start and above it near the end: the fade sets off and
    // arrives gently.
    EXPECT_LT(WindowFade::eased(0.1), 0.1);
    EXPECT_GT(WindowFade::eased(0.9), 0.9);

    platform::ManualRunLoop loop;
    WindowFade fade(loop, loop.clock());
    std::vector<double> alphas;
    fade.start(0.9, [&alphas](double alpha) { alphas.push_back(alpha); });
    // The start reports the alpha 0 at once, before the loop moves, so the window cannot flash up
    // at its old alpha.
    EXPECT_EQ(alphas.front(), 0);
    loop.advance(0.8);
    EXPECT_TRUE(fade.isRunning());
    EXPECT_LT(alphas.back(), 1);
    // One second in all is past the 0.9 s. The last alpha reported is exactly 1, and the fade
    // takes its own timer away.
    loop.advance(0.2);
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(alphas.back(), 1);
    EXPECT_EQ(loop.timerCount(), 0u);
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

using testing::FakeSurface;
using testing::screenInfo;

struct ShownHost : testing::HostWorld {
    explicit ShownHost(ScreenInfo screen = screenInfo(1, 1920, 1080), std::function<double()> processor = {}) {
        // Set before the host is made, so that the host has it from its first frame. Left empty,
        // there is no processor time to hold the rate to.
        environment.processorSeconds = std::move(processor);
        screens.list = {screen};
        bakery.putInCache(ScreenHost::bakeSettings(screen), scene::Theme::standard(), 7);
        host = ScreenHost::make(environment, screen, scene::Theme::standard(), false, std::nullopt);
    }
    FakeSurface& window() { return surface(host->displayID()); }
    std::shared_ptr<ScreenHost> host;
};

// A renderer that finishes 8 frames a second, asked for 30: the host stops asking for drawables it would wait for
// and comes down to the rate the renderer reaches, then goes back up once it keeps up.
TEST(ScreenHostRendererTest, ARendererThatFallsBehindIsAskedOnlyWhatItReaches) {
    ShownHost world;
    ASSERT_EQ(world.host->appliedFPS(), 30);
    FakeSurface& window = world.window();
    const int before = window.requests;
    // Every frame takes 1/8 s: the drawable is ready only then.
    double readyAt = 0;
    // Ninety steps of one tick each make three seconds. The surface becomes ready 1/8 s after the
    // step in which a frame was drawn, so about every fourth tick at 30 a second could draw.
    for (int tick = 0; tick < 30 * 3; ++tick) {
        const double now = world.loop.clock().uptime();
        window.ready = now >= readyAt;
        const long drawn = world.host->framesDrawn();
        world.loop.advance(1.0 / 30);
        if (world.host->framesDrawn() > drawn) readyAt = world.loop.clock().uptime() + 1.0 / 8;
    }
    EXPECT_LE(world.host->appliedFPS(), 10);
    EXPECT_GE(world.host->appliedFPS(), RendererPace::lowestRate);
    // No drawable was asked for while the frames before were still being drawn.
    EXPECT_EQ(window.requests - before, static_cast<int>(world.host->framesDrawn()) - 1);

    window.ready = true;
    // The rate climbs back by stages while the renderer keeps up, so several lift times are
    // allowed for it to reach 30.
    world.loop.advance(RendererPace::liftAfter * 6);
    EXPECT_EQ(world.host->appliedFPS(), 30);
}

// A surface that reads its frames back without waiting: each frame is out for as long as the renderer takes on it
// (`seconds` of the frame's number), and the surface says when its pixels are done. Runs the loop in steps of 1 ms.
struct ReadBackRenderer {
    ShownHost& world;
    std::function<double(int frame)> seconds;
    double doneAt = 0;
    int frames = 0;

    void run(double forSeconds) {
        FakeSurface& window = world.window();
        for (int step = 0; step < static_cast<int>(forSeconds * 1000); ++step) {
            // Tells of the finished frame before the loop moves, so that a tick within the same
            // millisecond already finds the surface ready.
            if (!window.ready && world.loop.clock().uptime() >= doneAt) {
                window.ready = true;
                window.frameDone();
            }
            const long drawn = world.host->framesDrawn();
            world.loop.advance(0.001);
            if (world.host->framesDrawn() > drawn) {
                window.ready = false;
                // The number is raised before it is handed over, so frames count from 1 and
                // seconds(24) is asked for the twenty-fourth.
                doneAt = world.loop.clock().uptime() + seconds(++frames);
            }
        }
    }
};

// A trickle whose renderer keeps up, though every 24th frame paints its clouds anew and is still out at the next
// tick, keeps the trickle's rate: that tick is pending, not a renderer falling behind.
TEST(ScreenHostRendererTest, AFrameStillReadBackAtATickIsPendingNotLate) {
    ShownHost world;
    FakeSurface& window = world.window();
    world.host->setUncovered({{0, 0, 1920, 1080.0 / 25}});
    world.host->setPace(Pace::trickle());
    ASSERT_EQ(world.host->appliedFPS(), Pace::trickleFPS);
    const long before = world.host->framesDrawn();
    const int readyAsks = window.readyAsks;
    // A trickle ticks every 1/12 s, about 0.083 s. A frame of 0.15 s is still out at the next tick
    // but done by the one after, at 0.167 s; a frame of 0.02 s is done long before.
    ReadBackRenderer renderer{world, [](int frame) { return frame % 24 == 0 ? 0.15 : 0.02; }};
    constexpr double seconds = 6;
    renderer.run(seconds);
    EXPECT_EQ(world.host->appliedFPS(), Pace::trickleFPS);
    const long drawn = world.host->framesDrawn() - before;
    // Six seconds at 12 make 72 frames. About three of them are slow and cost a tick each, so the
    // 6 leaves some room beyond that.
    EXPECT_GE(drawn, static_cast<long>(Pace::trickleFPS * seconds) - 6);
    // The slow frames were there: some ticks found one still out.
    EXPECT_GT(window.readyAsks - readyAsks, static_cast<int>(drawn));
}

// Frames that take longer than the interval are late: the host asks what the renderer reaches, and with the rate
// brought down to it every tick finds the frame before done and draws.
TEST(ScreenHostRendererTest, ARendererWhoseFramesTakeLongerThanTheIntervalIsAskedWhatItReaches) {
    ShownHost world;
    FakeSurface& window = world.window();
    ASSERT_EQ(world.host->appliedFPS(), 30);
    ReadBackRenderer renderer{world, [](int) { return 0.12; }};
    renderer.run(2);
    // Frames of 0.12 s allow 1 / 0.12 = 8.3 a second, which is brought down to 8. The interval is
    // then 0.125 s, just longer than a frame takes.
    EXPECT_EQ(world.host->appliedFPS(), 8);
    const long before = world.host->framesDrawn();
    const int readyAsks = window.readyAsks;
    renderer.run(3);
    const long drawn = world.host->framesDrawn() - before;
    EXPECT_GE(drawn, 8 * 3 - 1);
    // The host asks whether the surface is ready once a tick, so hardly more asks than frames
    // means that the ticks no longer come too early. The 1 is for a tick at the edge of the time
    // measured.
    EXPECT_LE(window.readyAsks - readyAsks, static_cast<int>(drawn) + 1)
        << "ticks that found the frame before still drawn";
}

// A surface that has each frame done by the time it presents it tells so inside the draw; the frame took no time
// beyond its tick, and the rates asked stay whole.
TEST(ScreenHostRendererTest, FramesDoneAsTheyArePresentedKeepTheRatesAsked) {
    ShownHost world;
    FakeSurface& window = world.window();
    window.finishesAtOnce = true;
    world.loop.advance(3);
    EXPECT_EQ(world.host->appliedFPS(), 30);
    world.host->setUncovered({{0, 0, 1920, 1080.0 / 25}});
    world.host->setPace(Pace::trickle());
    const long before = world.host->framesDrawn();
    world.loop.advance(3);
    EXPECT_EQ(world.host->appliedFPS(), Pace::trickleFPS);
    // Three seconds at 12 make 36 frames; one may fall outside because of where the ticks lie when
    // the pace changes.
    EXPECT_GE(world.host->framesDrawn() - before, Pace::trickleFPS * 3 - 1);
}

TEST(ScreenHostRendererTest, ATricklingHostDrawsOnlyWhatTheWindowsLeaveSeen) {
    ShownHost world;
    FakeSurface& window = world.window();
    const double row = 1080.0 / 25;
    world.host->setUncovered({{0, 0, 1920, row}});
    // Running, the whole screen is drawn whatever is covered.
    ASSERT_FALSE(window.regions.empty());
    EXPECT_EQ(window.regions.back(), std::nullopt);
    world.host->setPace(Pace::trickle());
    // The loop has not moved, so the change of pace itself draws with the new region and the strip
    // does not wait for the next tick. An empty region stands for the whole screen.
    ASSERT_TRUE(window.regions.back());
    // The strip is 1080 / 25 = 43.2 high and is widened to whole pixels, 44, so that no seen row
    // is left out.
    EXPECT_EQ(*window.regions.back(), (HostSurface::Region{0, 0, 1920, 44}));
    EXPECT_EQ(world.host->appliedFPS(), Pace::trickleFPS);
    // The panel moves to the bottom.
    world.host->setUncovered({{0, 24 * row, 1920, row}});
    // The strip now starts at 24 * 43.2 = 1036.8. Its top is rounded down to 1036 and its end
    // stays at 1080, which again makes 44 rows.
    EXPECT_EQ(*window.regions.back(), (HostSurface::Region{0, 1036, 1920, 44}));
    world.host->setPace(Pace::running(30, 60));
    EXPECT_EQ(window.regions.back(), std::nullopt);
}

// The host hands the pace the process's processor time at every frame: frames that cost a tenth of a core-second
// each are asked at the rate half a core affords, though the renderer would keep up with 30, and a trickle whose
// strip costs 0.02 core-seconds a frame at what a twentieth of a core affords.
TEST(ScreenHostRendererTest, FramesAreHeldToTheProcessorBudget) {
    double spent = 0, cost = 0.1;
    // The host reads spent through the reference, so each amount that run adds below is seen at
    // the host's next reading.
    ShownHost world(screenInfo(1, 1920, 1080), [&spent] { return spent; });
    world.window().finishesAtOnce = true;
    ASSERT_EQ(world.host->appliedFPS(), 30);
    // Charges cost for each frame drawn and returns the core-seconds spent in each second. The
    // steps of 1 ms are far shorter than a frame's interval, so a frame is charged before the next
    // one is drawn.
    const auto run = [&](double seconds) {
        const double from = world.loop.clock().uptime(), spentFrom = spent;
        for (int step = 0; step < static_cast<int>(seconds * 1000); ++step) {
            const long drawn = world.host->framesDrawn();
            world.loop.advance(0.001);
            spent += cost * static_cast<double>(world.host->framesDrawn() - drawn);
        }
        return (spent - spentFrom) / (world.loop.clock().uptime() - from);
    };
    run(5);
    // Half a core at 0.1 core-seconds a frame pays for 0.5 / 0.1 = 5 frames a second.
    EXPECT_EQ(world.host->appliedFPS(), 5);
    ASSERT_TRUE(world.host->frameCost());
    EXPECT_NEAR(*world.host->frameCost(), cost, 0.01);
    // Measured in a second run, after the rate has settled; the first one still holds the dear
    // frames drawn at 30. The tenth on top allows for a frame at the edge.
    EXPECT_LE(run(4), RendererPace::shownBudget * 1.1);

    world.host->setUncovered({{0, 0, 1920, 1080.0 / 25}});
    world.host->setPace(Pace::trickle());
    cost = 0.02;
    run(6);
    // A twentieth of a core at 0.02 a frame pays for 0.05 / 0.02 = 2.5 frames, which is brought
    // down to 2.
    EXPECT_EQ(world.host->appliedFPS(), 2);
    EXPECT_LE(run(4), RendererPace::trickleBudget * 1.1);

    // Shown again: the trickle's cheap frames do not stand for the shown ones.
    world.host->setPace(Pace::running(30, 60));
    cost = 0.1;
    run(5);
    // Had the cost of 0.02 been carried over from the trickle, half a core would seem to pay for
    // 25 frames a second. The host comes back to 5 because it goes by what the shown frames cost.
    EXPECT_EQ(world.host->appliedFPS(), 5);
}

} // namespace
} // namespace fernlow::wallpaper
