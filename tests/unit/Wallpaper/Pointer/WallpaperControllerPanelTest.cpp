// The controller gives every host its click-catching panel, and counts the meadow clicks that come through it.

#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include "unit/Wallpaper/Pointer/PanelTestSupport.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"

#include <gtest/gtest.h>

#include <map>

namespace fernlow::wallpaper {
namespace {

using scene::HitTarget;
using testing::FakePanel;
using testing::RectScene;
using testing::screenInfo;

struct PanelWorld : testing::DesktopWorld {
    explicit PanelWorld(bool withMaker = true) {
        settings.setWelcomed(true);
        // Two screens side by side, the second starting at x = 1000. The probe below must describe
        // the same two display numbers and frames.
        screens.list = {screenInfo(1, 1000, 800), screenInfo(2, 1000, 800, 1, 1000)};
        probe.setScreens({{1, {0, 0, 1000, 800}, true, "OUT-1"}, {2, {1000, 0, 1000, 800}, false, "OUT-2"}});
        for (const ScreenInfo& screen : screens.list) {
            // Every theme is cached for each screen, so a host finds its bake whichever theme the
            // controller picks.
            for (const scene::Theme& theme : scene::Theme::all()) {
                bakery.putInCache(ScreenHost::bakeSettings(screen), theme, static_cast<int>(screen.displayNumber));
            }
        }
        environment.makeScene = [](scene::float2, const scene::Theme&, std::uint64_t) {
            auto made = std::make_unique<RectScene>();
            made->targets = {{HitTarget::sheep(1), {{100, 200}, {140, 230}}}};
            return made;
        };
        WallpaperController::Services services = desktopServices();
        // Set before the services are moved into the controller. Without a maker, makeProxy keeps
        // what desktopServices gave it.
        if (withMaker) {
            services.makeProxy = [this](const ScreenInfo& screen) {
                auto panel = std::make_unique<FakePanel>();
                // The panel goes to the caller; the map keeps a raw pointer by display number for
                // the test to press on.
                panels[screen.displayNumber] = panel.get();
                return panel;
            };
        }
        controller = std::make_unique<WallpaperController>(settings, std::move(services));
        controller->onAnimalTouch = [this] { ++touches; };
    }

    std::map<std::uint32_t, FakePanel*> panels;
    int touches = 0;
    // Declared last, so it is destroyed first, while the panels map and touches that its callbacks
    // write to still exist.
    std::unique_ptr<WallpaperController> controller;
};

TEST(WallpaperControllerPanelTest, EveryHostGetsAPanelWhoseClicksAreCounted) {
    PanelWorld world;
    world.controller->start();
    world.loop.advance(0.5);
    ASSERT_EQ(world.panels.size(), 2u);
    for (const auto& [display, host] : world.controller->hosts()) {
        EXPECT_EQ(host->proxy(), world.panels.at(display));
    }

    // The sheep on the second screen: its middle at scene point (120, 215).
    ScreenInfo::Point onSheep{1120, 585};
    // A global point: 1120 - 1000 = 120 across on the second screen and 800 - 585 = 215 down. Only
    // the host whose screen holds it may show its panel.
    world.controller->pointerMoved(onSheep);
    FakePanel& panel = *world.panels.at(2);
    ASSERT_TRUE(panel.visible);
    EXPECT_FALSE(world.panels.at(1)->visible);
    panel.onDown(onSheep);
    panel.onUp(onSheep);
    // One press gives two separate results: the click goes into the stored defaults, the touch out
    // through onAnimalTouch.
    EXPECT_EQ(world.defaults.integer(scene::WallpaperUsage::clicksKey), 1);
    EXPECT_EQ(world.touches, 1);
}

TEST(WallpaperControllerPanelTest, WithoutAMakerAScriptedDesktopGetsNoPanels) {
    PanelWorld world(false);
    world.controller->start();
    for (const auto& [display, host] : world.controller->hosts()) EXPECT_EQ(host->proxy(), nullptr);
}

} // namespace
} // namespace fernlow::wallpaper
