/*
 * Drives screen hosts through the life of a dragged file and checks what their scenes hear and
 * which resting spots end in the defaults. Drag points arrive in global coordinates with y down,
 * while a scene hears them relative to its own screen with y up; an empty position means the file
 * is off the meadow. In the two-screen test both hosts are told of each step and work out for
 * themselves whether it concerns them. The scenes are recorders, so the order and number of their
 * events can be compared exactly.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"
#include "unit/Wallpaper/DesktopFiles/FileScene.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using platform::DefaultsValue;
using platform::DesktopProbe;
using testing::HostWorld;
using testing::FileScene;
using testing::screenInfo;

using Kind = FileScene::Kind;

// Two screens side by side, their meadows revealed at once from the cache, over a desktop whose windows the test
// lays out.
struct FilesWorld : HostWorld {
    explicit FilesWorld(std::vector<ScreenInfo> list = {screenInfo(1, 1440, 900), screenInfo(2, 1440, 900, 1, 1440)}) {
        probe.setProcessId(4242);
        std::vector<DesktopProbe::Screen> probed;
        // The list is still empty for the first screen alone, which makes that one the screen
        // flagged true.
        for (const ScreenInfo& s : list) probed.push_back({s.displayNumber, s.frame, probed.empty(), s.name});
        probe.setScreens(probed);
        environment.coverage = &coverage;
        // The host owns the scene it gets; the test keeps a bare pointer, good only as long as the
        // host keeps that scene.
        environment.makeScene = [this](scene::float2, const scene::Theme&, std::uint64_t) {
            auto scene = std::make_unique<FileScene>();
            fileScenes.push_back(scene.get());
            return scene;
        };
        screens.list = list;
        for (const ScreenInfo& s : list) {
            // The cache must be filled before the host is made, or the meadow would not be there
            // at once and the scene lookups by index would find nothing.
            bakery.putInCache(ScreenHost::bakeSettings(s), scene::Theme::standard(), 7);
            hosts.push_back(ScreenHost::make(environment, s, scene::Theme::standard(), false, std::nullopt));
        }
    }

    // A normal window of another program, in global coordinates (top left origin).
    void window(DesktopProbe::Rect bounds) {
        // Replaces the whole window list, so one window at most lies over the screens at a time.
        probe.setWindows({DesktopProbe::Window{10, DesktopProbe::Layer::normal, 77, 1.0, bounds}});
        // Coverage answers are kept for cacheLifetime; moving the clock just past it makes the
        // next question see the new windows.
        loop.advance(DesktopCoverage::cacheLifetime + 1);
    }
    void noWindows() {
        probe.setWindows({});
        loop.advance(DesktopCoverage::cacheLifetime + 1);
    }

    // Scenes are numbered in the order they were made, which matches the hosts until one of them
    // makes a new scene. A wrong index throws.
    FileScene& scene(std::size_t host) { return *fileScenes.at(host); }
    double now() { return clock.uptime(); }

    platform::MemoryDefaults& defaults = hostDefaults;
    platform::ScriptedDesktopProbe probe;
    // Built from the probe, so it has to be declared after it. The hosts come last and are
    // therefore destroyed first, while the coverage they reach through the environment still
    // exists.
    DesktopCoverage coverage{probe, loop.clock()};
    std::vector<FileScene*> fileScenes;
    std::vector<std::shared_ptr<ScreenHost>> hosts;
};

TEST(DesktopFiles, KeysNameTheScreenSizeInWholePoints) {
    EXPECT_EQ(ScreenHost::filesKey({1440, 900}), "files.1440x900");
    // Fractions are cut off, not rounded: 768.9 gives 768.
    EXPECT_EQ(ScreenHost::filesKey({1366.5f, 768.9f}), "files.1366x768");
}

TEST(DesktopFiles, StoredSpotsReadBackAsPairsAndMalformedOnesAsNothing) {
    platform::MemoryDefaults defaults;
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::vector<scene::float2> expected;
    };
    // A spare number at the end costs only itself, but one bad element, a text or NaN, discards
    // the whole list, even the good pair after it.
    const Case cases[] = {
        {"missing", std::nullopt, {}},
        {"odd count", DefaultsValue::Array{10.0, 20.0, 30.0, 40.0, 50.0}, {{10, 20}, {30, 40}}},
        {"whole numbers", DefaultsValue::Array{std::int64_t{5}, 6.5}, {{5, 6.5f}}},
        {"a text among them", DefaultsValue::Array{10.0, "20", 30.0, 40.0}, {}},
        {"not an array", DefaultsValue(12.0), {}},
        {"not a finite number", DefaultsValue::Array{10.0, std::nan(""), 30.0, 40.0}, {}},
        {"empty", DefaultsValue::Array{}, {}},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            defaults.set("files.1440x900", *c.stored);
        } else {
            // The cases share one store, so the key is cleared here to keep an earlier case's
            // value from standing in for a missing one.
            defaults.remove("files.1440x900");
        }
        EXPECT_EQ(ScreenHost::rememberedFiles({1440, 900}, defaults), c.expected) << c.name;
    }
}

TEST(DesktopFiles, ADragAcrossTwoScreensMovesTheFileAndStoresItWhereItLands) {
    FilesWorld world;
    FileScene& left = world.scene(0);
    FileScene& right = world.scene(1);

    for (auto& host : world.hosts) host->fileLifted({100, 800});
    // On a screen 900 points high, y 800 from the top is 900 - 800 = 100 from the bottom.
    EXPECT_EQ(left.heard, (std::vector<FileScene::Heard>{{Kind::lifted, scene::float2{100, 100}}}));
    EXPECT_TRUE(right.heard.empty());
    EXPECT_TRUE(world.hosts[0]->isFileInside());
    // The lift keeps the host active for at least three seconds; the small allowance absorbs
    // rounding in the clock sums.
    EXPECT_GE(world.hosts[0]->activeUntil(), world.now() + 3 - 1e-9);
    // The lift rewrote the left screen's spots (nothing rests there now).
    EXPECT_EQ(world.defaults.array("files.1440x900"), DefaultsValue::Array{});

    for (auto& host : world.hosts) host->fileCarried({1000, 700}, world.now());
    world.loop.advance(0.2);
    // The second screen begins at x 1440, so this point is 1500 - 1440 = 60 across and 900 - 700 =
    // 200 up on the right, and off the left screen.
    for (auto& host : world.hosts) host->fileCarried({1500, 700}, world.now());
    world.loop.advance(0.2);
    for (auto& host : world.hosts) host->fileCarried({1600, 650}, world.now());
    EXPECT_EQ(left.heard.back(), (FileScene::Heard{Kind::carried, std::nullopt}));
    // The step to 1600 is off the left screen as well, yet it must not repeat the empty position.
    EXPECT_EQ(std::count(left.heard.begin(), left.heard.end(), FileScene::Heard{Kind::carried, std::nullopt}), 1)
        << "the scene hears once that the file left";
    EXPECT_EQ(right.heard, (std::vector<FileScene::Heard>{{Kind::carried, scene::float2{60, 200}},
                                                          {Kind::carried, scene::float2{160, 250}}}));

    for (auto& host : world.hosts) host->fileDropped({1600, 650});
    EXPECT_EQ(right.heard.back(), (FileScene::Heard{Kind::dropped, scene::float2{160, 250}}));
    // The three are the lift, the carry at 1000 and the leaving; the drop adds none.
    EXPECT_EQ(left.heard.size(), 3u) << "the left scene no longer had the file";
    EXPECT_FALSE(world.hosts[1]->isFileInside());
    // The key holds the size and not the screen, so the drop on the right fills the entry that the
    // left screen's lift had emptied.
    EXPECT_EQ(world.defaults.array("files.1440x900"), (DefaultsValue::Array{160.0, 250.0}));

    // Both screens share the size, so a new scene on either gets the spot back.
    world.hosts[0]->resetFlock(std::nullopt);
    // The reset makes a third scene, found at the end of the list; the earlier left scene's
    // pointer is not used again.
    EXPECT_EQ(world.fileScenes.back()->restored, (std::vector<scene::float2>{{160, 250}}));
}

TEST(DesktopFiles, AWindowOverTheMeadowHidesTheFileUntilItLeavesTheWindow) {
    FilesWorld world({screenInfo(1, 1440, 900)});
    FileScene& scene = world.scene(0);
    world.hosts[0]->fileLifted({100, 800});
    // A window over the middle of the screen (global y down: points 300 to 600 from the top).
    world.window({400, 300, 600, 300});
    // The window spans x 400 to 1000 and y 300 to 600, so 700, 450 lies under it and the scene is
    // told the file is gone.
    world.hosts[0]->fileCarried({700, 450}, world.now());
    // Still under the window: no second empty position is expected in the list below.
    world.hosts[0]->fileCarried({710, 450}, world.now() + 0.01);
    world.noWindows();
    // With the window gone the same drag becomes visible again, without a new lift.
    world.hosts[0]->fileCarried({720, 450}, world.now());
    world.hosts[0]->fileDropped({720, 450});
    EXPECT_EQ(scene.heard, (std::vector<FileScene::Heard>{{Kind::lifted, scene::float2{100, 100}},
                                                          {Kind::carried, std::nullopt},
                                                          {Kind::carried, scene::float2{720, 450}},
                                                          {Kind::dropped, scene::float2{720, 450}}}));
}

TEST(DesktopFiles, ADropOnAStoppedMeadowGoesOffItAndStoresNothing) {
    FilesWorld world({screenInfo(1, 1440, 900)});
    FileScene& scene = world.scene(0);
    world.hosts[0]->fileLifted({100, 800});
    world.hosts[0]->setPace(Pace::stopped());
    world.hosts[0]->fileCarried({200, 800}, world.now());
    // The lift already stored an empty list under this key. Removing it lets the check below tell
    // a drop that writes nothing from one that writes an empty list.
    world.defaults.remove("files.1440x900");
    world.hosts[0]->fileDropped({200, 800});
    EXPECT_EQ(scene.heard.back(), (FileScene::Heard{Kind::dropped, std::nullopt}));
    EXPECT_FALSE(world.defaults.object("files.1440x900").has_value());

    // Without interaction nothing reaches the scene at all.
    world.hosts[0]->setPace(Pace::running(30, 60));
    // The pace is running again, so the silence that follows can come only from the interaction
    // switch.
    world.hosts[0]->setInteractive(false);
    // Counted after the switch, so that anything the switch itself reports does not matter.
    const std::size_t before = scene.heard.size();
    world.hosts[0]->fileLifted({100, 800});
    world.hosts[0]->fileDropped({100, 800});
    EXPECT_EQ(scene.heard.size(), before);
}

TEST(DesktopFiles, ADragTheHostNoLongerFollowsEndsInTheSceneAsADropOfNothing) {
    // The host leaving interaction, a note taking the meadow and the host refusing the drop each end a carried file
    // in the scene; without that the scene would stay lively for good.
    struct Case {
        const char* what;
        std::function<void(ScreenHost&)> end;
    };
    const std::vector<Case> cases = {
        {"interaction off", [](ScreenHost& host) { host.setInteractive(false); }},
        {"the watcher stopped", [](ScreenHost& host) { host.fileAbandoned(); }},
        {"a drop on a host that stopped taking files", [](ScreenHost& host) {
             // Interaction ends the drag first, so the drop that follows must not bring its
             // position, 200 across and 100 up, to the scene.
             host.setInteractive(false);
             host.fileDropped({200, 800});
         }},
    };
    // A new world for each case, since every ending leaves the host changed.
    for (const Case& c : cases) {
        FilesWorld world({screenInfo(1, 1440, 900)});
        FileScene& scene = world.scene(0);
        world.noWindows();
        world.hosts[0]->fileLifted({100, 800});
        world.hosts[0]->fileCarried({200, 800}, world.now());
        // Without a file inside there would be nothing to end, and the checks below would prove
        // little.
        ASSERT_TRUE(world.hosts[0]->isFileInside()) << c.what;
        c.end(*world.hosts[0]);
        EXPECT_EQ(scene.heard.back(), (FileScene::Heard{Kind::dropped, std::nullopt})) << c.what;
        EXPECT_FALSE(world.hosts[0]->isFileInside()) << c.what;
        // Said once.
        const std::size_t heard = scene.heard.size();
        // The drag has already ended, so giving it up again must not send a second drop.
        world.hosts[0]->fileAbandoned();
        EXPECT_EQ(scene.heard.size(), heard) << c.what;
    }
}

} // namespace
} // namespace fernlow::wallpaper
