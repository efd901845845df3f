/*
 * Drives a WallpaperController through scripted screens, windows, system events and a loop whose
 * time moves when a test advances it, so no test waits for a real clock. A shared world struct
 * builds the controller over two cached screens and records its callbacks; the tests then change a
 * setting, an event or the window list and read the result from the hosts, surfaces and counters.
 * Events sent by the system are checked at once, while changes to the window list are seen when
 * the controller next evaluates, which is why many tests advance one second first. The later tests
 * cover ownership of the controller, teardown and the timing of stored usage figures.
 */
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Compose/Compositor.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using platform::DesktopProbe;
using platform::SystemEvents;
using testing::screenInfo;
using Event = SystemEvents::Event;

// Two screens side by side, 1000 x 1000 points each, with cached meadows, and a controller over them.
struct ControllerWorld : testing::DesktopWorld {
    // Settings, screens, probe and cache are filled before the controller is made, because some
    // tests read its state without calling start(). The controller is not started here, so a test
    // can still change settings, empty the screen list or clear the cache first.
    explicit ControllerWorld(bool welcomed = true, WallpaperController::Options options = {}) {
        settings.setWelcomed(welcomed);
        screens.list = {screenInfo(1, 1000, 1000), screenInfo(2, 1000, 1000, 1, 1000)};
        // These rectangles put the second screen at x from 1000 to 2000. The window bounds in the
        // tests count on that: a window 2000 wide from x 0 covers both screens.
        probe.setScreens({{1, {0, 0, 1000, 1000}, true, "OUT-1"}, {2, {1000, 0, 1000, 1000}, false, "OUT-2"}});
        for (const ScreenInfo& screen : screens.list) {
            for (const scene::Theme& theme : scene::Theme::all()) {
                // With a bake cached for each pairing of screen and theme, hosts are revealed as
                // soon as they start, also after a change of theme. A test that wants to see
                // baking has to clear the cache before start().
                bakery.putInCache(ScreenHost::bakeSettings(screen), theme, static_cast<int>(screen.displayNumber));
            }
        }
        WallpaperController::Services services = desktopServices();
        controller = std::make_unique<WallpaperController>(settings, std::move(services), options);
        // The callbacks capture this, so a world must stay at the address where it was built.
        controller->onStatusChange = [this] { ++statusChanges; };
        controller->onCompanionSample = [this](bool active, const std::set<std::string>& online, double, double) {
            samples.push_back({active, online});
        };
        controller->onlineCompanions = [] { return std::set<std::string>{"friend"}; };
    }

    // Throws if the display has no host. The reference follows the current map, so after a change
    // of theme or screens a test must call this again, or hold a shared_ptr copy to look at the
    // old host.
    ScreenHost& host(std::uint32_t display) { return *controller->hosts().at(display); }

    // A window of another program, in global desktop coordinates.
    static DesktopProbe::Window window(DesktopProbe::WindowId id, DesktopProbe::Rect bounds) {
        return {id, DesktopProbe::Layer::normal, 4242, 1.0, bounds};
    }

    // Sums over the current hosts, so two readings can be compared only while the set of hosts
    // stays the same: a host that is replaced takes its count with it.
    long framesDrawn() {
        long frames = 0;
        for (const auto& [display, host] : controller->hosts()) frames += host->framesDrawn();
        return frames;
    }

    // One call of onCompanionSample, without its two numbers, which these tests do not look at.
    struct Sample {
        bool active;
        std::set<std::string> online;
    };

    // Counts from construction. Starting on cached screens adds nothing to it, as the theme test
    // relies on finding 0 after start().
    int statusChanges = 0;
    std::vector<Sample> samples;
    // Last, so that its last accounting at destruction still finds the samples.
    std::unique_ptr<WallpaperController> controller;
};

TEST(WallpaperControllerTest, StartMakesARunningHostPerScreen) {
    ControllerWorld world;
    world.controller->start();
    ASSERT_EQ(world.controller->hosts().size(), 2u);
    for (std::uint32_t display : {1u, 2u}) {
        EXPECT_TRUE(world.host(display).isRevealed());
        // Balanced quality is the default, and it gives 30 and 60 here. The applied rate checked
        // below is the first of the two numbers.
        EXPECT_EQ(world.host(display).pace(), Pace::running(30, 60));
        EXPECT_EQ(world.host(display).appliedFPS(), 30);
    }
    // One host at a time owns the note audio, so that two screens do not play the same note twice.
    // With both running it is the first.
    EXPECT_TRUE(world.host(1).ownsNoteAudio());
    EXPECT_FALSE(world.host(2).ownsNoteAudio());
    EXPECT_TRUE(world.controller->monitorsPointer());
    EXPECT_TRUE(world.controller->watchesFileDrags());
    EXPECT_EQ(world.controller->theme(), scene::Theme::standard());
    ASSERT_FALSE(world.samples.empty());
    EXPECT_TRUE(world.samples.back().active);
    EXPECT_EQ(world.samples.back().online, (std::set<std::string>{"friend"}));
}

TEST(WallpaperControllerTest, EverythingStopsWhenTheMeadowMayNotRun) {
    struct Case {
        const char* name;
        std::function<void(ControllerWorld&)> hold;
        // True where the companions online still count although nothing is drawn. Of these cases
        // that is the covered one, which also has to go on reading the window list to notice when
        // it is uncovered.
        bool countsOnline;
    };
    const Case cases[] = {
        {"paused", [](ControllerWorld& w) { w.settings.setPaused(true); }, false},
        {"asleep", [](ControllerWorld& w) { w.system.send(Event::sleep); }, false},
        {"locked", [](ControllerWorld& w) { w.system.send(Event::lock); }, false},
        {"switched out", [](ControllerWorld& w) { w.system.send(Event::sessionInactive); }, false},
        {"covered", [](ControllerWorld& w) {
             // Spans x 0 to 2000 and so covers both screens with one window.
             w.probe.setWindows({ControllerWorld::window(7, {0, 0, 2000, 1000})});
         }, true},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so that a hold from one does not also stop the meadow in
        // the next.
        ControllerWorld world;
        world.controller->start();
        world.loop.advance(2);
        c.hold(world);
        // The covered case needs this second: new windows are not announced, and the next
        // evaluation has to find them.
        world.loop.advance(1);
        for (std::uint32_t display : {1u, 2u}) {
            EXPECT_EQ(world.host(display).pace(), Pace::stopped()) << c.name;
            EXPECT_FALSE(world.host(display).ownsNoteAudio()) << c.name;
        }
        EXPECT_FALSE(world.controller->monitorsPointer()) << c.name;
        EXPECT_FALSE(world.controller->watchesFileDrags()) << c.name;

        // Nothing is drawn, and the evaluation is the only timer left.
        long frames = world.framesDrawn();
        // Taken after the hold has settled, so that the ten seconds below are measured from the
        // stopped state.
        int listReads = world.probe.windowListReads();
        int noticeTakes = world.probe.noticeTakes();
        world.loop.advance(10);
        EXPECT_EQ(world.framesDrawn(), frames) << c.name;
        EXPECT_EQ(world.loop.timerCount(), 1u) << c.name;
        ASSERT_TRUE(world.loop.nextDue().has_value());
        // Just after a tick the next one should be about a full second away. The bound sits
        // slightly below 1 to leave room for rounding in the summed times, yet a faster timer
        // would fail it.
        EXPECT_GE(*world.loop.nextDue() - world.loop.time(), 0.999) << c.name;
        // A meadow held back by the system or the user does not read the window list.
        // It still takes in the window system's notices each second, so that they do not pile up while it waits.
        if (!c.countsOnline) {
            EXPECT_EQ(world.probe.windowListReads(), listReads) << c.name;
            // Ten seconds at one evaluation a second give at least 10 takes.
            EXPECT_GE(world.probe.noticeTakes() - noticeTakes, 10) << c.name;
        }
        EXPECT_EQ(world.samples.back().online.empty(), !c.countsOnline) << c.name;
    }
}

// Sleep and lock are separate holds. Waking clears the first alone, so the pace must stay stopped
// until the unlock clears the second as well.
TEST(WallpaperControllerTest, ResumingAfterWakeAndUnlock) {
    ControllerWorld world;
    world.controller->start();
    world.system.send(Event::sleep);
    world.system.send(Event::lock);
    EXPECT_EQ(world.host(1).pace(), Pace::stopped());
    world.system.send(Event::wake);
    EXPECT_EQ(world.host(1).pace(), Pace::stopped());
    world.system.send(Event::unlock);
    EXPECT_EQ(world.host(1).pace(), Pace::running(30, 60));
    long frames = world.framesDrawn();
    world.loop.advance(1);
    // Two hosts at 30 frames a second draw about 60 in this second. One host alone would reach
    // about 30, so passing 50 shows that both resumed.
    EXPECT_GT(world.framesDrawn(), frames + 50);
}

// The controller hands each host what the windows leave of its screen, so that a trickling one draws only that.
TEST(WallpaperControllerTest, ATricklingScreenIsToldWhatTheWindowsLeaveSeen) {
    ControllerWorld world;
    world.controller->start();
    // A maximised window under a 27-point panel on the second screen (cells of 25 x 40 points).
    world.probe.setWindows({ControllerWorld::window(2, {1000, 27, 1000, 973})});
    world.loop.advance(1);
    ASSERT_EQ(world.host(2).pace(), Pace::trickle());
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(world.surface(2).regions.empty());
    // The window starts at y 27, inside the first row of cells (0 to 40), so that row counts as
    // open and is drawn whole, not just its 27 visible points. The region is relative to its own
    // screen: x starts at 0, although the screen lies at 1000 on the desktop.
    EXPECT_EQ(world.surface(2).regions.back(), (HostSurface::Region{0, 0, 1000, 40}));
    // The first screen runs and draws everything.
    EXPECT_TRUE(world.surface(1).regions.empty() || !world.surface(1).regions.back());

    world.probe.setWindows({});
    world.loop.advance(1);
    EXPECT_EQ(world.host(2).pace(), Pace::running(30, 60));
    // No region stands for the whole surface. The host must be given this when it runs again, or
    // it would go on drawing just the strip.
    EXPECT_EQ(world.surface(2).regions.back(), std::nullopt);
}

TEST(WallpaperControllerTest, CoverageSetsEachScreensPace) {
    ControllerWorld world;
    world.controller->start();
    // The first screen wholly covered; the second covered over 21 of its 25 rows and half of the 22nd: 0.86.
    world.probe.setWindows({
        ControllerWorld::window(1, {0, 0, 1000, 1000}),
        ControllerWorld::window(2, {1000, 0, 1000, 840}),
        ControllerWorld::window(3, {1000, 680, 500, 200}),
    });
    // Windows 2 and 3 overlap from y 680 to 840, and covered cells count once. Window 3 therefore
    // adds only the left half of the row from 840 to 880: 21.5 of 25 rows, or 0.86. Adding up the
    // areas would give 0.94.
    world.loop.advance(1);
    EXPECT_EQ(world.host(1).pace(), Pace::stopped());
    EXPECT_EQ(world.host(2).pace(), Pace::trickle());
    EXPECT_EQ(world.host(2).appliedFPS(), 12);
    // The screen that still runs plays the notes.
    EXPECT_FALSE(world.host(1).ownsNoteAudio());
    // Ownership of the audio moves because the first host has stopped. It goes back to the first
    // once that runs again, as checked below.
    EXPECT_TRUE(world.host(2).ownsNoteAudio());

    int changes = world.statusChanges;
    world.probe.setWindows({});
    world.loop.advance(1);
    EXPECT_EQ(world.host(1).pace(), Pace::running(30, 60));
    EXPECT_EQ(world.host(2).pace(), Pace::running(30, 60));
    EXPECT_TRUE(world.host(1).ownsNoteAudio());
    EXPECT_GT(world.statusChanges, changes);

    // An evaluation that changes no pace does not call back.
    changes = world.statusChanges;
    world.loop.advance(3);
    EXPECT_EQ(world.statusChanges, changes);
}

// Quality is set before start() so that the first pace already shows it. Low power then overrides
// smooth quality down to the same rates as saver, and both make the compositor spare blades.
TEST(WallpaperControllerTest, QualityPowerAndHeatSetTheRates) {
    ControllerWorld world;
    world.settings.setQuality(scene::Quality::smooth);
    world.controller->start();
    EXPECT_EQ(world.host(1).pace(), Pace::running(60, 60));
    EXPECT_FALSE(render::Compositor::sparesBlades);

    // Checked without advancing the loop: a change of power mode takes effect at once.
    world.system.setLowPowerMode(true);
    EXPECT_EQ(world.host(1).pace(), Pace::running(20, 30));
    EXPECT_TRUE(render::Compositor::sparesBlades);
    world.system.setLowPowerMode(false);

    world.settings.setQuality(scene::Quality::saver);
    world.loop.advance(1);
    EXPECT_EQ(world.host(1).pace(), Pace::running(20, 30));
    EXPECT_TRUE(render::Compositor::sparesBlades);
    world.controller->stop();
    // The flag is static and outlives this world, so it is put back for the tests that run after
    // it in the same process. The controller is stopped first, so that no evaluation sets it
    // again.
    render::Compositor::sparesBlades = false;
}

TEST(WallpaperControllerTest, ThemeChanges) {
    ControllerWorld world;
    world.controller->start();
    // Holding the old host keeps its memory from being reused, so comparing pointers really tells
    // an old host from a new one, and isValid() can still be asked after it is replaced.
    std::shared_ptr<ScreenHost> first = world.controller->hosts().at(1);

    // Choosing the theme already shown must not report a change.
    world.controller->setTheme(scene::Theme::standard(), std::nullopt);
    EXPECT_EQ(world.statusChanges, 0);

    // Among the offered themes the hosts stay and change their weather.
    const scene::Theme& dusk = scene::Theme::named("meadow-dusk");
    world.controller->setTheme(dusk, std::nullopt);
    EXPECT_EQ(world.statusChanges, 1);
    EXPECT_EQ(world.controller->hosts().at(1), first);
    EXPECT_EQ(world.host(1).theme(), dusk);
    // The choice is also stored, so that a controller made later over the same settings can pick
    // it up.
    EXPECT_EQ(world.settings.themeID(), "meadow-dusk");

    // A theme of another lens needs new hosts.
    const scene::Theme& day = scene::Theme::named("day");
    world.controller->setTheme(day, std::nullopt);
    EXPECT_FALSE(first->isValid());
    EXPECT_NE(world.controller->hosts().at(1), first);
    EXPECT_EQ(world.host(1).theme(), day);
    // Revealed without any baking, since the world cached this theme too.
    EXPECT_TRUE(world.host(1).isRevealed());
}

// The stored id is resolved when a controller is constructed. Both an existing theme that is not
// offered (day) and an unknown id (nonsense) end up as golden, while offered ones are kept.
TEST(WallpaperControllerTest, StoredThemeIsKeptOnlyWhenOffered) {
    struct Case {
        const char* stored;
        const char* chosen;
    };
    const Case cases[] = {{"noel", "noel"}, {"day", "golden"}, {"nonsense", "golden"}, {"first-snow", "first-snow"}};
    for (const Case& c : cases) {
        ControllerWorld world;
        world.settings.setThemeID(c.stored);
        WallpaperController::Services services = world.desktopServices();
        // The world's own controller was made before the id was stored, so a second one is built
        // over the same settings. It needs no start() to answer theme().
        WallpaperController controller(world.settings, std::move(services));
        EXPECT_EQ(controller.theme().id, c.chosen) << c.stored;
    }
}

// A host is kept as long as its screen stays the same, compared here by pointer. A different scale
// is enough to replace one, and the host that is dropped must be invalid even while someone still
// holds it.
TEST(WallpaperControllerTest, ScreenChangesRebuildOnlyWhatChanged) {
    ControllerWorld world;
    world.controller->start();
    std::shared_ptr<ScreenHost> first = world.controller->hosts().at(1);
    std::shared_ptr<ScreenHost> second = world.controller->hosts().at(2);

    // A new scale for the second screen.
    world.screens.change({screenInfo(1, 1000, 1000), screenInfo(2, 1000, 1000, 2, 1000)});
    EXPECT_EQ(world.controller->hosts().at(1), first);
    EXPECT_FALSE(second->isValid());
    EXPECT_EQ(world.host(2).screen().scale, 2);

    // The second screen is unplugged.
    world.screens.change({screenInfo(1, 1000, 1000)});
    EXPECT_EQ(world.controller->hosts().size(), 1u);
    EXPECT_EQ(world.controller->hosts().at(1), first);
}

// Hosts exist for both screens even in this mode, but their surfaces stay back and their pace is
// stopped. activateDesktop() then brings the same controller to the desktop without another
// start().
TEST(WallpaperControllerTest, PreviewOnlyKeepsTheDesktopEmptyUntilApplied) {
    ControllerWorld world(true, {.previewOnly = true});
    world.controller->start();
    EXPECT_TRUE(world.controller->windowOnly());
    for (std::uint32_t display : {1u, 2u}) {
        EXPECT_FALSE(world.surface(display).isOrderedFront());
        EXPECT_FALSE(world.host(display).isRevealed());
        EXPECT_EQ(world.host(display).pace(), Pace::stopped());
    }
    EXPECT_FALSE(world.controller->writeNoteOnDesktop());
    EXPECT_FALSE(world.controller->previewSource().has_value());
    // The friends online still count while the meadow shows only in the window.
    EXPECT_FALSE(world.samples.back().active);
    EXPECT_FALSE(world.samples.back().online.empty());

    world.settings.setAwaitingApply(true);
    world.controller->activateDesktop(std::nullopt);
    EXPECT_FALSE(world.controller->windowOnly());
    // Activating takes the pending choice, so the setting must be cleared by it.
    EXPECT_FALSE(world.settings.awaitingApply());
    for (std::uint32_t display : {1u, 2u}) {
        EXPECT_TRUE(world.surface(display).isOrderedFront());
        EXPECT_TRUE(world.host(display).isRevealed());
        EXPECT_EQ(world.host(display).pace(), Pace::running(30, 60));
        EXPECT_EQ(world.host(display).appliedFPS(), 30);
    }
    // Guards the dereference on the next line: the source is empty until the desktop is active.
    ASSERT_TRUE(world.controller->previewSource().has_value());
    EXPECT_EQ(world.controller->previewSource()->size, (scene::float2{1000, 1000}));
}

// Unlike previewOnly, this option still holds after activateDesktop(): the pending choice is
// cleared in both cases, but here windowOnly() stays true.
TEST(WallpaperControllerTest, WithoutADesktopLayerNothingIsPutOnTheDesktopEvenWhenApplied) {
    ControllerWorld world(true, {.noDesktopLayer = true});
    world.controller->start();
    EXPECT_TRUE(world.controller->windowOnly());
    world.settings.setAwaitingApply(true);
    world.controller->activateDesktop(std::nullopt);
    // The choice is taken, and the meadow stays in the window: no surface is ordered front over the others.
    EXPECT_FALSE(world.settings.awaitingApply());
    EXPECT_TRUE(world.controller->windowOnly());
    for (std::uint32_t display : {1u, 2u}) {
        EXPECT_FALSE(world.surface(display).isOrderedFront());
        EXPECT_FALSE(world.host(display).isRevealed());
        EXPECT_EQ(world.host(display).pace(), Pace::stopped());
    }
    EXPECT_FALSE(world.controller->writeNoteOnDesktop());
}

// Asked without start(), since being unwelcomed is enough to keep the meadow in its window.
TEST(WallpaperControllerTest, WelcomeStillToComeMeansWindowOnly) {
    ControllerWorld world(false);
    EXPECT_TRUE(world.controller->windowOnly());
}

TEST(WallpaperControllerTest, PreviewServicesWithoutScreens) {
    ControllerWorld world;
    world.screens.list.clear();
    world.controller->start();
    // With no screen to take a size from, the preview falls back to 1440 x 900.
    EXPECT_EQ(world.controller->previewSize(), (scene::float2{1440, 900}));
    EXPECT_FALSE(world.controller->previewSource().has_value());
    EXPECT_FALSE(world.controller->bakeProgress().has_value());
    EXPECT_EQ(world.controller->previewQuality(), scene::Quality::balanced);
}

TEST(WallpaperControllerTest, BakeProgressIsTheSmallestOfTheBakingHosts) {
    ControllerWorld world;
    // Cleared before start(), so that the hosts have to bake and progress exists at all.
    world.bakery.cache.clear();
    world.controller->start();
    // Comparing with a plain number also checks that the optional holds a value: 0 means baking
    // has begun, while an empty one means that no host is baking.
    EXPECT_EQ(world.controller->bakeProgress(), 0.0f);
    world.bakery.finishPass();
    // The next pass starts after this gap, so the loop has to move on between passes. One finished
    // pass leaves the hosts at 1/3 and 0, and the smaller is reported.
    world.loop.advance(ScreenHost::passGap);
    // The first screen is a third done, the second still waits at 0.
    EXPECT_EQ(world.controller->bakeProgress(), 0.0f);
    while (world.bakery.finishPass()) world.loop.advance(ScreenHost::passGap);
    EXPECT_FALSE(world.controller->bakeProgress().has_value());
    EXPECT_GT(world.statusChanges, 3);
}

TEST(WallpaperControllerTest, PointerMovesReachTheHostsAtMostSixtyTimesASecond) {
    ControllerWorld world;
    world.controller->start();
    world.loop.advance(0.5);
    world.controller->pointerMoved({10, 10});
    EXPECT_EQ(*world.host(1).lastPointer(), (ScreenInfo::Point{10, 10}));
    // Sent at the same loop time as the move before it, so the hosts must still show the first
    // point.
    world.controller->pointerMoved({20, 20});
    EXPECT_EQ(*world.host(1).lastPointer(), (ScreenInfo::Point{10, 10}));
    // One sixtieth is exactly the limit, and a move that arrives then has to pass.
    world.loop.advance(1.0 / 60);
    world.controller->pointerMoved({30, 30});
    // The point lies on the first screen, yet the second host receives it too, unconverted: moves
    // are handed on in global desktop coordinates.
    EXPECT_EQ(*world.host(2).lastPointer(), (ScreenInfo::Point{30, 30}));
}

// A desktop as a platform puts one together: it owns the controller and everything the controller stands on.
struct OwningDesktop {
    // The flag belongs to the test and must outlive the desktop, because the destructor writes to
    // it.
    explicit OwningDesktop(bool& gone) : gone(gone) {}
    ~OwningDesktop() { gone = true; }
    WallpaperController& controller() const { return *world.controller; }

    ControllerWorld world;
    bool& gone;
};

TEST(WallpaperControllerTest, TheControllerHandedOutHoldsItsWholeDesktop) {
    bool gone = false;
    auto desktop = std::make_shared<OwningDesktop>(gone);
    // Noted before the move below, which leaves desktop empty.
    WallpaperController* own = &desktop->controller();
    auto held = WallpaperController::heldBy(platform::Result<std::shared_ptr<OwningDesktop>>(std::move(desktop)));
    ASSERT_TRUE(held);
    // The pointer has to be moved out of the result. A copy left in held would keep the desktop
    // alive to the end of the test, and the last check would fail.
    std::shared_ptr<WallpaperController> controller = std::move(held).value();
    EXPECT_EQ(controller.get(), own);

    // The desktop lives as long as its controller is held, by the last of its holders.
    controller->start();
    std::shared_ptr<WallpaperController> second = controller;
    // Lets go of the first holder while a second remains, so the desktop, its loop and its screens
    // must still be there for the controller to use.
    controller.reset();
    EXPECT_FALSE(gone);
    EXPECT_EQ(second->hosts().size(), 2u);
    second.reset();
    EXPECT_TRUE(gone);
}

// With no desktop there is no controller to hold, so the result has to carry the same error
// message on to the caller.
TEST(WallpaperControllerTest, ADesktopThatCouldNotBeMadeHandsOnItsError) {
    auto held = WallpaperController::heldBy(
        platform::Result<std::shared_ptr<OwningDesktop>>(platform::Error("no OpenGL 4.5 context")));
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, "no OpenGL 4.5 context");
}

TEST(WallpaperControllerTest, StopTearsEverythingDown) {
    ControllerWorld world;
    world.controller->start();
    world.loop.advance(2);
    // A copy, since stop() empties the map and the host is still asked afterwards whether it is
    // valid.
    auto host = world.controller->hosts().at(1);
    world.controller->stop();
    EXPECT_TRUE(world.controller->hosts().empty());
    EXPECT_FALSE(host->isValid());
    // Stopping sends a closing sample, inactive and with nobody online, so that no time is counted
    // after it.
    EXPECT_FALSE(world.samples.back().active);
    EXPECT_TRUE(world.samples.back().online.empty());
    EXPECT_EQ(world.loop.timerCount(), 0u);

    // Nothing listens any more.
    world.system.send(Event::sleep);
    // The sleep event above must leave this unchanged, which shows that the controller no longer
    // receives system events.
    EXPECT_FALSE(world.controller->screensAsleep());
    EXPECT_FALSE(world.screens.onChange);
}

TEST(WallpaperControllerTest, WorkspaceChangeEvaluatesNowAndOnceSettled) {
    ControllerWorld world;
    world.controller->start();
    // Puts the test between two of the one-second evaluations. The advance of 0.6 below ends at
    // 0.8, before the regular tick, so the second read must come from the settling check.
    world.loop.advance(0.2);
    world.probe.setWindows({ControllerWorld::window(1, {0, 0, 2000, 1000})});
    int reads = world.probe.windowListReads();
    world.controller->workspaceChanged();
    EXPECT_EQ(world.host(1).pace(), Pace::stopped());
    // Read inside the call itself, as no loop time has passed since the windows changed.
    EXPECT_EQ(world.probe.windowListReads(), reads + 1);
    world.loop.advance(0.6);
    EXPECT_EQ(world.probe.windowListReads(), reads + 2);
}

// A covered desktop's store writes on as few ticks as it can: the running total goes with the companion days'
// record on its tick, wherever a friend coming online or leaving moved that record's beat, and is still written.
TEST(WallpaperControllerTest, CoveredTheRunningTotalIsWrittenOnTheCompanionDaysTicks) {
    ControllerWorld world;
    std::set<std::string> online;
    // Replaces the fixed friend with a set that the loop below can change while the controller
    // runs.
    world.controller->onlineCompanions = [&online] { return online; };
    world.controller->start();
    world.probe.setWindows({ControllerWorld::window(7, {0, 0, 2000, 1000})});
    world.loop.advance(1);
    ASSERT_EQ(world.host(1).pace(), Pace::stopped());
    constexpr int span = 600;
    int totals = 0, ticksWithWrites = 0;
    // The starting values. A write is recognised later by a stored value that differs from that of
    // the second before, so both are read again on each pass.
    std::optional<double> total = world.defaults.number(scene::WallpaperUsage::secondsKey);
    std::optional<platform::Data> record = world.defaults.data(scene::CompanionDays::storageKey);
    for (int t = 1; t <= span; ++t) {
        if (t == 45) online = {"friend"};
        if (t == 217) online = {};
        world.loop.advance(1);
        const auto totalNow = world.defaults.number(scene::WallpaperUsage::secondsKey);
        const auto recordNow = world.defaults.data(scene::CompanionDays::storageKey);
        const bool totalWritten = totalNow != total, recordWritten = recordNow != record;
        if (totalWritten) {
            ++totals;
            EXPECT_TRUE(recordWritten) << "the total was written alone at second " << t;
        }
        // A tick that writes both values counts once, which is what sharing a tick is meant to
        // save.
        if (totalWritten || recordWritten) ++ticksWithWrites;
        total = totalNow;
        record = recordNow;
    }
    // Waiting for the record's tick may delay the total, but it must still be written at least
    // once per two checkpoint intervals on average.
    EXPECT_GE(totals, span / (2 * static_cast<int>(scene::WallpaperUsage::checkpointInterval)));
    // One tick per save interval over the 600 seconds, with three more allowed.
    EXPECT_LE(ticksWithWrites, span / static_cast<int>(scene::CompanionDays::saveInterval) + 3);
    ASSERT_TRUE(total.has_value());
    // The live duration runs ahead of the stored total between writes, by no more than two
    // checkpoint intervals.
    EXPECT_NEAR(world.usage.duration(), *total, 2 * scene::WallpaperUsage::checkpointInterval);
}

} // namespace
} // namespace fernlow::wallpaper
