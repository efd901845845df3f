/*
 * Runs the whole way of a file drag, from button events on a scripted drag board through
 * WallpaperController to the scene under the pointer and the stored spot. The controller listens
 * to the board only between start and stop and while the settings allow interaction. A drag needs
 * a press, then a change of the drag content, then movement after a short wait, in that order.
 */
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include "unit/Wallpaper/DesktopFiles/FileScene.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedDragInput.h"
#include "Platform/ScriptedSystemEvents.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Button = platform::DragInput::Button;
using testing::FileScene;
using testing::screenInfo;
using Kind = FileScene::Kind;

// Two 1000-point screens side by side whose scenes record file events, and a controller with drag input over them.
struct DragWorld : testing::DesktopWorld {
    DragWorld() {
        settings.setWelcomed(true);
        screens.list = {screenInfo(1, 1000, 1000), screenInfo(2, 1000, 1000, 1, 1000)};
        probe.setScreens({{1, {0, 0, 1000, 1000}, true, "OUT-1"}, {2, {1000, 0, 1000, 1000}, false, "OUT-2"}});
        for (const ScreenInfo& screen : screens.list) {
            bakery.putInCache(ScreenHost::bakeSettings(screen), scene::Theme::standard(), 1);
        }
        // Ownership passes to the host, and the bare pointers let the test read what each scene
        // heard.
        environment.makeScene = [this](scene::float2, const scene::Theme&, std::uint64_t) {
            auto scene = std::make_unique<FileScene>();
            fileScenes.push_back(scene.get());
            return scene;
        };
        environment.pointerLocation = [this] { return std::optional(pointer); };
        WallpaperController::Services services = desktopServices();
        // Has to be set before the services are moved into the controller on the next line.
        services.drags = &board;
        controller = std::make_unique<WallpaperController>(settings, std::move(services));
    }

    void button(Button b, ScreenInfo::Point at) {
        // The pointer's place is asked for through pointerLocation and not carried by the button
        // event, so it must be moved before the press.
        pointer = at;
        board.press(b);
    }

    platform::ScriptedDragInput board;
    ScreenInfo::Point pointer;
    std::vector<FileScene*> fileScenes;
    // Declared last so that it is destroyed first, before the board and the pointer it works with.
    std::unique_ptr<WallpaperController> controller;
};

TEST(FileDragController, DragsAreWatchedWhileTheMeadowTakesInputAndReachTheScreenUnderThem) {
    DragWorld world;
    EXPECT_FALSE(world.board.isStarted());
    world.controller->start();
    ASSERT_TRUE(world.board.isStarted());
    ASSERT_EQ(world.fileScenes.size(), 2u);

    world.button(Button::down, {1500, 900});
    // The count rises after the press, which marks the content as belonging to this drag and not
    // left over from an older one.
    ++world.board.changes;
    world.board.offered = {"text/uri-list"};
    world.loop.advance(0.1);
    world.button(Button::dragged, {1510, 880});
    world.loop.advance(0.1);
    world.button(Button::up, {1520, 860});
    EXPECT_TRUE(world.fileScenes[0]->heard.empty());
    // The second screen starts at x 1000 and is 1000 high: 1500, 900 becomes 500, 100. The lift is
    // heard at the point of the press, although the file is recognised only on the later movement.
    EXPECT_EQ(world.fileScenes[1]->heard,
              (std::vector<FileScene::Heard>{{Kind::lifted, scene::float2{500, 100}},
                                             {Kind::carried, scene::float2{510, 120}},
                                             {Kind::dropped, scene::float2{520, 140}}}));
    EXPECT_EQ(world.hostDefaults.array("files.1000x1000"), (platform::DefaultsValue::Array{520.0, 140.0}));

    world.settings.setInteractive(false);
    // The new setting is checked after evaluate, which stops or starts the listening to match it.
    world.controller->evaluate();
    EXPECT_FALSE(world.board.isStarted());
    world.settings.setInteractive(true);
    world.controller->evaluate();
    EXPECT_TRUE(world.board.isStarted());
    world.controller->stop();
    EXPECT_FALSE(world.board.isStarted());
}

} // namespace
} // namespace fernlow::wallpaper
