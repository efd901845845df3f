/*
 * Drives several screen hosts that share one bake queue through a fake bakery, fake surfaces and a
 * loop that moves only when a test advances it. A host that finds its meadow in the cache is
 * revealed while it is being made; otherwise it queues, bakes when its turn comes, may show a
 * draft, and then installs the finished meadow and gives up its place. The tests interrupt that
 * path with theme switches, removed screens, refused passes and frames still out, and check what
 * is drawn, stored and queued. Meadows carry number marks, so the last mark a surface drew tells
 * which meadow is on it. The last fixture swaps the process-wide memory reading and notice sink
 * for its own and puts both back.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "Platform/MemoryRoom.h"
#include "Platform/StoreNotice.h"
#include "Render/Bake/BakerMemory.h"
#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using testing::HostWorld;
using testing::markOf;
using testing::screenInfo;

// The standard theme has the id "golden", which is why the stored names below end in it, as in
// 1440x900-golden.
const scene::Theme& golden() { return scene::Theme::standard(); }
const scene::Theme& dusk() { return scene::Theme::named("meadow-dusk"); }

// Three screens stand side by side at scale 1: the second starts at x 1440 and the third at 1440 +
// 1920 = 3360. A bake takes three passes unless the test sets another number before its host is
// made.
struct BakeWorld : HostWorld {
    BakeWorld() {
        bakery.passes = 3;
        screens.list = {screenInfo(1, 1440, 900), screenInfo(2, 1920, 1080, 1, 1440), screenInfo(3, 800, 600, 1, 3360)};
    }

    // Gives null for a display that is not in the list. The tests use the result unchecked, so
    // they may ask only for displays 1 to 3 or must extend the list first.
    std::shared_ptr<ScreenHost> make(std::uint32_t display, const scene::Theme& theme = golden(),
                                     bool windowOnly = false) {
        for (const ScreenInfo& screen : screens.list) {
            if (screen.displayNumber == display) return ScreenHost::make(environment, screen, theme, windowOnly, {});
        }
        return nullptr;
    }

    // Finishes every pass in flight, and the ones they lead to, until the GPU is idle.
    void finishAllPasses() {
        while (bakery.finishPass()) loop.advance(ScreenHost::passGap);
    }
    // Stops early once nothing is in flight, so a count that is too high does no harm. The loop
    // moves on by passGap after each pass, because what the host does next waits for that gap.
    void finishPasses(int count) {
        for (int i = 0; i < count && bakery.finishPass(); ++i) loop.advance(ScreenHost::passGap);
    }

    // The displays in queue order. The front one is the host whose bake runs, the others wait
    // behind it.
    std::vector<std::uint32_t> queued() const {
        std::vector<std::uint32_t> displays;
        for (const ScreenHost* host : queue.hosts()) displays.push_back(host->displayID());
        return displays;
    }
};

TEST(ScreenHostMeadowTest, OneScreenBakesAtATimeAndEachRevealsWithItsOwnMeadow) {
    BakeWorld world;
    auto second = world.make(2);
    auto primary = world.make(1);
    // The primary screen never jumps ahead of the bake that runs.
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_TRUE(second->isBaking());
    EXPECT_FALSE(primary->isBaking());
    EXPECT_EQ(primary->bakeProgress(), 0.0f);

    // Two of three passes give 2/3 and still no reveal; without a draft the window waits for the
    // third.
    world.finishPasses(2);
    EXPECT_FLOAT_EQ(*second->bakeProgress(), 2.0f / 3);
    EXPECT_FALSE(second->isRevealed());
    world.finishPasses(1);
    EXPECT_TRUE(second->isRevealed());
    // An empty progress means no bake is wanted any more, while 0 means one is waiting or has just
    // begun. The finished host has the first, the waiting one had the second above.
    EXPECT_FALSE(second->bakeProgress().has_value());
    EXPECT_FALSE(primary->isRevealed());
    EXPECT_TRUE(primary->isBaking());
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{1}));

    world.finishAllPasses();
    EXPECT_TRUE(primary->isRevealed());
    EXPECT_EQ(world.queue.size(), 0u);
    // Each bake marks its meadow differently, so equal marks here would mean that one screen was
    // given the other's meadow.
    EXPECT_NE(world.surface(1).drawn.back(), world.surface(2).drawn.back());
    EXPECT_EQ(world.bakery.stored,
              (std::vector<std::string>{"1920x1080-golden", "1440x900-golden"}));
}

// The hosts are made in the order 3, 2, 1. The primary goes in before display 2, which only waits,
// but stays behind display 3, whose bake already runs.
TEST(ScreenHostMeadowTest, PrimaryScreenWaitsRightBehindTheRunningBake) {
    BakeWorld world;
    auto third = world.make(3);
    auto second = world.make(2);
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{3, 2}));
    auto primary = world.make(1);
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{3, 1, 2}));

    world.finishAllPasses();
    EXPECT_TRUE(third->isRevealed() && primary->isRevealed() && second->isRevealed());
    // The order of storing repeats the queue's order, so the primary's place in front of display 2
    // held until its bake was done.
    EXPECT_EQ(world.bakery.stored,
              (std::vector<std::string>{"800x600-golden", "1440x900-golden", "1920x1080-golden"}));
}

TEST(ScreenHostMeadowTest, ProgressIsReportedAsItChanges) {
    BakeWorld world;
    int reports = 0;
    std::vector<std::optional<float>> seen;
    auto host = world.make(1);
    host->onBakeProgress = [&] {
        ++reports;
        seen.push_back(host->bakeProgress());
    };
    world.finishAllPasses();
    // Three passes report once each and the installing reports once more. This has to stop the
    // test on failure, as the lines below index up to seen[3].
    ASSERT_EQ(reports, 4);
    EXPECT_FLOAT_EQ(*seen[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(*seen[1], 2.0f / 3);
    EXPECT_FLOAT_EQ(*seen[2], 1.0f);
    // Then the meadow is installed and the progress is gone.
    EXPECT_FALSE(seen[3].has_value());
}

TEST(ScreenHostMeadowTest, ThemeSwitchDuringABakeDropsItAndQueuesAgain) {
    BakeWorld world;
    auto first = world.make(1);
    auto second = world.make(2);
    world.finishPasses(1);
    // One pass is done and the next is already out, so the switch below comes in the middle of a
    // pass.
    ASSERT_EQ(world.bakery.inFlight.size(), 1u);

    // The old theme's single finished pass is lost: progress falls from 1/3 to 0 and the host
    // joins the queue at the end, primary or not, because display 2 starts baking as soon as the
    // front is free.
    first->switchWeather(dusk(), std::nullopt);
    EXPECT_EQ(first->pendingWeather(), dusk());
    // The queue moved on to the other screen; this one waits behind it again.
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_TRUE(second->isBaking());
    EXPECT_EQ(first->bakeProgress(), 0.0f);

    // The dropped bake's pass completes afterwards and changes nothing.
    const auto& dropped = world.bakery.bakes.front();
    int encoded = dropped->encoded;
    world.finishPasses(1);
    // The count of encoded passes stands still, so the completion did not make the host feed the
    // dropped bake another pass.
    EXPECT_EQ(dropped->encoded, encoded);
    EXPECT_EQ(first->bakeProgress(), 0.0f);

    world.finishAllPasses();
    EXPECT_TRUE(first->isRevealed());
    EXPECT_EQ(first->theme(), dusk());
    EXPECT_FALSE(first->pendingWeather().has_value());
    // The dusk bake was the last to start, since it had to wait for display 2 to finish. The name
    // stored last agrees with it.
    EXPECT_EQ(world.bakery.bakes.back()->theme(), dusk());
    EXPECT_EQ(world.bakery.stored.back(), "1440x900-meadow-dusk");
}

// A bake that goes on by itself is never fed pass by pass: the host only hears how far it is, several passes at a
// time when its main loop was slow to take the reports, takes the draft from such a report and the finished meadow
// from the last, and hands the queue on.
TEST(ScreenHostMeadowTest, ABakeThatRunsByItselfReportsItsProgressDraftAndMeadowToTheHost) {
    BakeWorld world;
    // Has to be set before the hosts are made, because the first host starts its bake while it is
    // being made.
    world.bakery.bakesRun = true;
    world.bakery.passes = 6;
    world.bakery.draftAfter = 2;
    auto primary = world.make(1);
    auto second = world.make(2);
    std::vector<std::optional<float>> seen;
    primary->onBakeProgress = [&] { seen.push_back(primary->bakeProgress()); };
    ASSERT_TRUE(primary->isBaking());
    EXPECT_TRUE(world.bakery.inFlight.empty()) << "a running bake is not asked for passes";
    EXPECT_FALSE(second->isBaking());

    // Three passes came while the main loop was busy: one report, with the draft in it.
    ASSERT_TRUE(world.bakery.bakeOnTheirOwn(3));
    ASSERT_EQ(seen.size(), 1u);
    // Three of six passes make 0.5. The draft was due after two, so this one report carries both
    // the progress and the draft.
    EXPECT_FLOAT_EQ(*seen[0], 0.5f);
    ASSERT_TRUE(primary->isRevealed()) << "the draft shows from the report it came with";
    EXPECT_TRUE(primary->isDraft());
    // The mark 1100 is the draft's and 100 the finished meadow's, so the last mark drawn tells
    // which of the two is on the window.
    EXPECT_EQ(world.surface(1).drawn.back(), 1100);
    EXPECT_TRUE(world.bakery.stored.empty());
    world.loop.advance(1.0);
    // The lower bound matters as much as the upper one: the draft is slowed down but must not
    // stand still.
    EXPECT_GE(primary->appliedFPS(), 1);
    EXPECT_LE(primary->appliedFPS(), ScreenHost::bakingFramesPerSecond)
        << "the draft moves slowly while its bake shares the rasteriser";

    // The other three passes complete the six. Everything below follows from this one call without
    // the loop moving: the meadow is installed, the set stored and the queue handed on.
    world.bakery.bakeOnTheirOwn(3);
    EXPECT_FALSE(primary->isDraft());
    EXPECT_FALSE(primary->isBaking());
    EXPECT_EQ(world.surface(1).drawn.back(), 100);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_FALSE(seen.back().has_value()) << "the progress is gone once the meadow is installed";
    EXPECT_EQ(world.bakery.stored, (std::vector<std::string>{"1440x900-golden"}));
    EXPECT_TRUE(second->isBaking()) << "the next screen's bake begins";
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{2}));
    // The host encoded no pass of this bake, although the bake ran to its end.
    EXPECT_EQ(world.bakery.bakes.front()->encoded, 0);
    world.loop.advance(1.0);
    EXPECT_GT(primary->appliedFPS(), ScreenHost::bakingFramesPerSecond) << "the finished meadow moves at its rate";
}

// Cancelling a bake that runs by itself (a theme switch, the screen going) leaves its late reports without effect:
// nothing of it is installed or kept, and the next bake goes on.
TEST(ScreenHostMeadowTest, ReportsOfARunningBakeThatWasCancelledChangeNothing) {
    enum class Cancel { themeSwitch, screenRemoved };
    for (const Cancel cancel : {Cancel::themeSwitch, Cancel::screenRemoved}) {
        SCOPED_TRACE(cancel == Cancel::themeSwitch ? "theme switch" : "screen removed");
        BakeWorld world;
        world.bakery.bakesRun = true;
        world.bakery.passes = 4;
        world.bakery.draftAfter = 2;
        auto first = world.make(1);
        auto second = world.make(2);
        // One pass is fewer than the two a draft needs, so the host has nothing to show when its
        // bake is cancelled.
        world.bakery.bakeOnTheirOwn(1);
        ASSERT_FALSE(first->isRevealed());
        // Holding the bake by its own shared pointer keeps it alive for the late report, whatever
        // the host and the bakery do with theirs.
        const std::shared_ptr<testing::ScriptedBake> dropped = world.bakery.bakes.front();
        if (cancel == Cancel::themeSwitch) {
            first->switchWeather(dusk(), std::nullopt);
        } else {
            // The test also lets go of its pointer, so the late report has to cope with a host
            // that may no longer exist.
            first->invalidate();
            first.reset();
        }
        ASSERT_TRUE(second->isBaking());
        // Only the dropped bake reports: its draft and its finished set are not taken.
        const std::function<void()> late = dropped->reportProgress;
        // With all four passes marked done, the one report would offer the draft and the finished
        // meadow together if the host still listened.
        dropped->done = dropped->passes;
        late();
        // The pointer is empty in the round where the screen was removed, so only the theme switch
        // has a host left to ask.
        if (first) {
            EXPECT_FALSE(first->isRevealed()) << "no meadow of the dropped bake";
            EXPECT_EQ(first->pendingWeather(), dusk());
        }
        EXPECT_TRUE(world.bakery.stored.empty()) << "nothing of a dropped bake is kept";
        EXPECT_TRUE(second->isBaking());

        // Four passes are a whole bake, so each round can finish one. The loop ends when no
        // running bake is left: after display 2 alone, or after display 2 and then the dusk bake
        // of display 1.
        while (world.bakery.bakeOnTheirOwn(4)) {
        }
        EXPECT_TRUE(second->isRevealed());
        if (first) {
            EXPECT_TRUE(first->isRevealed());
            EXPECT_EQ(first->theme(), dusk());
            EXPECT_EQ(world.bakery.stored,
                      (std::vector<std::string>{"1920x1080-golden", "1440x900-meadow-dusk"}));
        } else {
            EXPECT_EQ(world.bakery.stored, (std::vector<std::string>{"1920x1080-golden"}));
        }
    }
}

TEST(ScreenHostMeadowTest, SwitchingToTheShownThemeDoesNothingAndSwitchingBackKeepsTheMeadow) {
    BakeWorld world;
    // The cached meadow with mark 5 reveals the host while it is made, so the switches below start
    // from a shown theme with no bake queued.
    world.bakery.putInCache(ScreenHost::bakeSettings(world.screens.list[0]), golden(), 5);
    auto host = world.make(1);
    ASSERT_TRUE(host->isRevealed());
    int lookups = world.bakery.cacheLookups;

    host->switchWeather(golden(), std::nullopt);
    // The switch returns before it even looks in the cache, because golden is what the host shows.
    EXPECT_EQ(world.bakery.cacheLookups, lookups);
    EXPECT_FALSE(host->pendingWeather().has_value());

    host->switchWeather(dusk(), std::nullopt);
    EXPECT_TRUE(host->isBaking());
    EXPECT_FALSE(host->sceneSource().has_value());
    // Going back to the shown theme cancels the dusk bake and leaves the queue. The golden meadow
    // was kept all along, so it is lent out again with its mark 5 and needs no new bake.
    host->switchWeather(golden(), std::nullopt);
    EXPECT_FALSE(host->isBaking());
    EXPECT_EQ(world.queue.size(), 0u);
    EXPECT_FALSE(host->pendingWeather().has_value());
    ASSERT_TRUE(host->sceneSource().has_value());
    EXPECT_EQ(markOf(host->sceneSource()->meadow), 5);
}

TEST(ScreenHostMeadowTest, MatchingDraftShowsAtOnceAndTheBakeReplacesIt) {
    BakeWorld world;
    SceneSource draft{nullptr, golden(), testing::markedMeadow(42), {1440, 900}};
    // The host starts as window only so that it neither bakes nor looks in the cache before the
    // draft is handed over.
    auto host = world.make(1, golden(), true);
    host->showOnDesktop(draft);
    EXPECT_TRUE(host->isRevealed());
    EXPECT_TRUE(host->isDraft());
    // A borrowed draft fills the time until the bake is done but does not stand in for it, so the
    // host queues all the same.
    EXPECT_TRUE(host->isBaking());
    EXPECT_EQ(world.surface(1).drawn.back(), 42);

    world.finishAllPasses();
    EXPECT_FALSE(host->isDraft());
    EXPECT_NE(world.surface(1).drawn.back(), 42);
}

TEST(ScreenHostMeadowTest, ColdStartRevealsTheBakesDraftAndTheFinishedMeadowReplacesItInPlace) {
    BakeWorld world;
    // With five passes and a draft after two, there are passes before the draft, at it and after
    // it to look at.
    world.bakery.passes = 5;
    world.bakery.draftAfter = 2;
    auto host = world.make(1);
    EXPECT_FALSE(host->isRevealed());
    world.finishPasses(1);
    EXPECT_FALSE(host->isRevealed()) << "no draft before its passes are done";

    world.finishPasses(1);
    ASSERT_TRUE(host->isRevealed()) << "the draft reveals the screen while the bake goes on";
    EXPECT_TRUE(host->isDraft());
    EXPECT_TRUE(host->isBaking());
    EXPECT_EQ(world.surface(1).drawn.back(), 1100);
    EXPECT_FALSE(host->sceneSource()) << "a bake's draft is not lent to the main window";
    // Only the address is kept, to compare it later. A new scene at the swap would make the flock
    // start over in front of the user.
    const scene::LiveScene* scene = &host->scene();

    world.finishAllPasses();
    EXPECT_FALSE(host->isDraft());
    EXPECT_EQ(world.surface(1).drawn.back(), 100);
    EXPECT_EQ(&host->scene(), scene) << "the finished meadow comes under the same scene";
    EXPECT_EQ(world.bakery.stored, (std::vector<std::string>{"1440x900-golden"})) << "only the finished set is kept";
}

// The finished meadow comes while the draft's last frame is still out: its frame waits for the first tick that finds
// that one done instead of being drawn behind it, which would hold the loop until both were.
TEST(ScreenHostMeadowTest, AMeadowInstalledWhileAFrameIsOutIsDrawnOnceThatFrameIsDone) {
    BakeWorld world;
    world.bakery.passes = 5;
    world.bakery.draftAfter = 2;
    auto host = world.make(1);
    world.finishPasses(2);
    ASSERT_TRUE(host->isRevealed());
    testing::FakeSurface& window = world.surface(1);
    ASSERT_EQ(window.drawn.back(), 1100);
    // From here the surface says that its last frame is not done. The passes go on completing, so
    // the meadow is installed while the host may not draw.
    window.ready = false;
    const std::size_t drawn = window.drawn.size();
    world.finishAllPasses();
    EXPECT_FALSE(host->isDraft());
    world.loop.advance(0.5);
    EXPECT_EQ(window.drawn.size(), drawn) << "nothing is drawn behind a frame still out";

    window.ready = true;
    world.loop.advance(0.1);
    // The count taken before is also the index of the first frame drawn since, so there has to be
    // a new one before the next line reads it.
    ASSERT_GT(window.drawn.size(), drawn);
    EXPECT_EQ(window.drawn[drawn], 100) << "the first frame drawn is the finished meadow's";
}

TEST(ScreenHostMeadowTest, ThemeSwitchShowsTheNewThemesDraftButABorrowedDraftIsKept) {
    {
        BakeWorld world;
        world.bakery.putInCache(ScreenHost::bakeSettings(world.screens.list[0]), golden(), 5);
        world.bakery.passes = 5;
        world.bakery.draftAfter = 2;
        auto host = world.make(1);
        ASSERT_FALSE(host->isDraft());
        host->switchWeather(dusk(), std::nullopt);
        world.finishPasses(2);
        EXPECT_TRUE(host->isDraft());
        // The theme changes with the draft and not with the finished meadow, so nothing is pending
        // any more although the bake still runs.
        EXPECT_EQ(host->theme(), dusk()) << "the new theme shows with its draft";
        EXPECT_FALSE(host->pendingWeather().has_value());
        world.finishAllPasses();
        EXPECT_FALSE(host->isDraft());
        EXPECT_EQ(world.surface(1).drawn.back(), 100);
    }
    {
        BakeWorld world;
        world.bakery.passes = 5;
        world.bakery.draftAfter = 2;
        auto host = world.make(1, golden(), true);
        host->showOnDesktop(SceneSource{nullptr, golden(), testing::markedMeadow(42), {1440, 900}});
        // Three passes are one more than the bake's own draft needs, so that draft was on offer
        // and was not taken over the borrowed one with mark 42.
        world.finishPasses(3);
        EXPECT_EQ(world.surface(1).drawn.back(), 42) << "the main window's finished preview beats a rough draft";
    }
}

TEST(ScreenHostMeadowTest, DraftOfAnotherThemeOrSizeIsIgnored) {
    // One draft has the wrong theme, the other is a single point too low. Both theme and size must
    // match exactly for a draft to be used.
    const SceneSource drafts[] = {
        {nullptr, dusk(), testing::markedMeadow(42), {1440, 900}},
        {nullptr, golden(), testing::markedMeadow(42), {1440, 899}},
    };
    for (const SceneSource& draft : drafts) {
        BakeWorld world;
        auto host = world.make(1, golden(), true);
        host->showOnDesktop(draft);
        EXPECT_FALSE(host->hasMeadow());
        EXPECT_FALSE(host->isRevealed());
        // The window is in place but fully transparent: it is ordered in at once and becomes
        // visible only when there is a meadow to draw.
        EXPECT_TRUE(world.surface(1).isOrderedFront());
        EXPECT_EQ(world.surface(1).alpha(), 0);
        world.finishAllPasses();
        EXPECT_TRUE(host->isRevealed());
        EXPECT_FALSE(host->isDraft());
    }
}

TEST(ScreenHostMeadowTest, WindowOnlyHostRemembersTheThemeUntilShown) {
    BakeWorld world;
    auto host = world.make(1, golden(), true);
    // A host that is not shown only notes the theme. It looks nothing up and queues nothing until
    // showOnDesktop, which then goes straight to dusk without fetching golden first.
    host->switchWeather(dusk(), std::nullopt);
    EXPECT_EQ(host->pendingWeather(), dusk());
    EXPECT_EQ(world.bakery.cacheLookups, 0);
    EXPECT_FALSE(host->isBaking());

    world.bakery.putInCache(ScreenHost::bakeSettings(world.screens.list[0]), dusk(), 9);
    host->showOnDesktop(std::nullopt);
    EXPECT_FALSE(host->windowOnly());
    EXPECT_TRUE(world.surface(1).isOrderedFront());
    EXPECT_TRUE(host->isRevealed());
    EXPECT_EQ(host->theme(), dusk());
    EXPECT_EQ(world.surface(1).drawn.back(), 9);

    // Only once.
    host->showOnDesktop(std::nullopt);
    EXPECT_EQ(world.surface(1).ordersFront, 1);
}

TEST(ScreenHostMeadowTest, InstallingTheNewThemeChangesThePastureInTheSameFrame) {
    BakeWorld world;
    // Without a scene factory the host builds the real scene, whose theme can be read. The cast
    // below throws if that is not a pasture, which fails the test.
    world.environment.makeScene = nullptr;
    const ScreenInfo& screen = world.screens.list[0];
    world.bakery.putInCache(ScreenHost::bakeSettings(screen), golden(), 1);
    // Both themes are cached, so the switch installs dusk inside the call and no bake or draft
    // comes between.
    world.bakery.putInCache(ScreenHost::bakeSettings(screen), dusk(), 2);
    auto host = world.make(1);
    auto& pasture = dynamic_cast<scene::Simulation&>(host->scene());
    EXPECT_EQ(pasture.theme.id, "golden");

    long drawn = host->framesDrawn();
    host->switchWeather(dusk(), std::nullopt);
    EXPECT_EQ(pasture.theme.id, "meadow-dusk");
    EXPECT_EQ(host->theme(), dusk());
    // The loop has not moved since the count was taken, so the one new frame was drawn by the
    // switch itself, with the new theme and the new meadow together.
    EXPECT_EQ(host->framesDrawn(), drawn + 1);
    EXPECT_EQ(world.surface(1).drawn.back(), 2);
}

TEST(ScreenHostMeadowTest, RefusedPassIsTriedAgainAndKeepsItsPlace) {
    BakeWorld world;
    world.bakery.refusesPasses = true;
    auto first = world.make(1);
    auto second = world.make(2);
    EXPECT_TRUE(world.bakery.inFlight.empty());
    // Three seconds of refused tries neither drop the first host nor let the second go ahead of
    // it.
    world.loop.advance(3);
    EXPECT_EQ(world.queued(), (std::vector<std::uint32_t>{1, 2}));

    world.bakery.refusesPasses = false;
    world.loop.advance(ScreenHost::passRetry);
    EXPECT_EQ(world.bakery.inFlight.size(), 1u);
    world.finishAllPasses();
    EXPECT_TRUE(first->isRevealed());
    EXPECT_TRUE(second->isRevealed());
}

TEST(ScreenHostMeadowTest, TearDownHandsTheQueueOnAndLateCompletionsAreHarmless) {
    BakeWorld world;
    auto first = world.make(1);
    auto second = world.make(2);
    // One pass is done and the next is out, so the host is torn down with a pass in flight that
    // completes only later, after the pointer is gone.
    world.finishPasses(1);
    first->invalidate();
    EXPECT_TRUE(second->isBaking());
    first.reset();
    world.finishAllPasses();
    EXPECT_TRUE(second->isRevealed());
    EXPECT_EQ(world.bakery.stored, (std::vector<std::string>{"1920x1080-golden"}));
}

TEST(ScreenHostMeadowTest, SceneSourceIsTheInstalledMeadowOnlyWhileNoThemeIsPending) {
    BakeWorld world;
    world.bakery.putInCache(ScreenHost::bakeSettings(world.screens.list[1]), golden(), 4);
    auto host = world.make(2);
    ASSERT_TRUE(host->sceneSource().has_value());
    EXPECT_EQ(markOf(host->sceneSource()->meadow), 4);
    EXPECT_EQ(host->sceneSource()->size, (scene::float2{1920, 1080}));

    host->switchWeather(dusk(), std::nullopt);
    // The golden meadow stays installed and can still be drawn; it is only no longer lent out, as
    // it does not belong to the theme that is coming.
    EXPECT_TRUE(host->hasMeadow());
    EXPECT_FALSE(host->sceneSource().has_value());
}

} // namespace
} // namespace fernlow::wallpaper


namespace fernlow::wallpaper {
namespace {

// Free memory as the test sets it.
class TestRoom final : public platform::MemoryRoomSource {
public:
    platform::MemoryRoom read() const override { return {std::nullopt, std::nullopt, free}; }
    // Starts at zero, so a test that wants a bake has to set it before it makes a host.
    std::uint64_t free = 0;
};

// The source and the sink belong to the whole process. The destructor has to put both back, since
// the sink writes through this fixture's pointer and would outlive it.
struct ShortMachine : ::testing::Test {
    ShortMachine() {
        render::BakerMemory::setSource(room);
        platform::StoreNotice::resetForTesting();
        platform::StoreNotice::setSink([this](const platform::StoreNotice& notice) { told.push_back(notice); });
    }
    ~ShortMachine() override {
        platform::StoreNotice::setSink(nullptr);
        platform::StoreNotice::resetForTesting();
        render::BakerMemory::setSource(nullptr);
    }
    std::shared_ptr<TestRoom> room = std::make_shared<TestRoom>();
    std::vector<platform::StoreNotice> told;
};

// Before, the bake started whatever the memory and the kernel ended the program half way, telling nobody anything.
TEST_F(ShortMachine, AScreenThatCannotBakeSaysSoOnceAndBakesWhenMemoryIsFree) {
    // Set before the host is made, because the host checks the memory when its bake would begin,
    // which here is during make.
    room->free = 64 * render::BakerMemory::MiB;
    BakeWorld world;
    auto host = world.make(1);
    EXPECT_FALSE(host->isBaking());
    EXPECT_TRUE(world.bakery.bakes.empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].store, platform::StoreNotice::Store::meadow);
    EXPECT_EQ(told[0].kind, platform::StoreNotice::Kind::notBaked);
    EXPECT_EQ(told[0].cause, platform::StoreNotice::Cause::memoryShort);

    // Still short: it looks again without telling again.
    world.loop.advance(ScreenHost::memoryRetry);
    EXPECT_TRUE(world.bakery.bakes.empty());
    EXPECT_EQ(told.size(), 1u);

    // Nothing tells the host that memory is free again. It finds out at its next look, one
    // memoryRetry later, and then starts the bake it had put off.
    room->free = 16384 * render::BakerMemory::MiB;
    world.loop.advance(ScreenHost::memoryRetry);
    EXPECT_TRUE(host->isBaking());
    world.finishAllPasses();
    EXPECT_TRUE(host->isRevealed());
    EXPECT_FALSE(host->isBaking());
}

} // namespace
} // namespace fernlow::wallpaper
