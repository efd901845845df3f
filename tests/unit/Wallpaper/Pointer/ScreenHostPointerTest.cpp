// A screen host's pointer: hover found by the frame's poll, the click-catching panel kept over the hovered target,
// and the press, drag and release that come back through it.

#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Pointer/PanelTestSupport.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using scene::HitTarget;
using testing::FakePanel;
using testing::FakeSurface;
using testing::HostWorld;
using testing::RectScene;
using testing::screenInfo;
using Point = ScreenInfo::Point;

// A revealed host of a 1440 x 900 screen whose scene has a sheep at scene points (100, 200)-(140, 230), and whose
// pointer the test moves.
struct PointerWorld : HostWorld {
    // The cache and the environment are filled before ScreenHost::make; the first test relies on a
    // host that is already revealed when this returns.
    PointerWorld() {
        ScreenInfo screen = screenInfo(1, 1440, 900);
        screens.list = {screen};
        bakery.putInCache(ScreenHost::bakeSettings(screen), scene::Theme::standard(), 7);
        environment.makeScene = [this](scene::float2, const scene::Theme&, std::uint64_t) {
            auto made = std::make_unique<RectScene>();
            made->targets = {{HitTarget::sheep(7), {{100, 200}, {140, 230}}}};
            // The scene is handed over with the return, so a raw pointer is kept. After a reset of
            // the flock the last entry is the scene in use, and the earlier ones are not to be
            // touched.
            rectScenes.push_back(made.get());
            return made;
        };
        environment.pointerLocation = [this] { return pointer; };
        host = ScreenHost::make(environment, screen, scene::Theme::standard(), false, std::nullopt);
        auto owned = std::make_unique<FakePanel>();
        // Taken before the move gives the panel to the host; it holds only while the host keeps
        // that panel.
        panel = owned.get();
        host->setProxy(std::move(owned));
        host->onClick = [this] { ++clicks; };
        host->onAnimalTouch = [this] { ++touches; };
    }

    RectScene& scene() { return *rectScenes.back(); }

    std::shared_ptr<ScreenHost> host;
    FakePanel* panel = nullptr;
    std::vector<RectScene*> rectScenes;
    std::optional<Point> pointer;
    int clicks = 0;
    int touches = 0;
};

const Point onSheep{120, 685};

TEST(ScreenHostPointerTest, ThePolledPointerOverASheepBringsThePanelAndItsClickReachesTheScene) {
    PointerWorld world;
    ASSERT_TRUE(world.host->isRevealed());
    world.pointer = onSheep;
    world.loop.advance(0.1);

    EXPECT_TRUE(world.host->pointer().pointerInside());
    ASSERT_TRUE(world.panel->visible);
    EXPECT_EQ(world.panel->rect, (ScreenInfo::Rect{96, 666, 48, 38}));
    // Hover grants 1.5 s from when it is heard. That was at most 0.1 s ago, so about 1.4 s remain,
    // and 1.35 leaves some slack.
    EXPECT_GT(world.host->activeUntil(), world.loop.clock().uptime() + 1.35) << "hover keeps it busy";
    EXPECT_EQ(world.host->appliedFPS(), 60);

    // The loop is not advanced between here and the last check, so the press happens at exactly
    // this time and activity ends 3 s after it.
    double now = world.loop.clock().uptime();
    world.panel->onDown(onSheep);
    world.panel->onUp(onSheep);
    ASSERT_EQ(world.scene().downs.size(), 1u);
    EXPECT_EQ(world.scene().downs[0], (scene::float2{120, 215}));
    EXPECT_EQ(world.scene().ups.size(), 1u);
    EXPECT_EQ(world.clicks, 1);
    EXPECT_EQ(world.touches, 1);
    EXPECT_EQ(world.host->activeUntil(), now + 3);
}

TEST(ScreenHostPointerTest, ASheepWalkingUnderARestingPointerGetsThePanel) {
    PointerWorld world;
    // Scene point (320, 215), on empty ground until the sheep is put at 300 to 340. The pointer
    // itself does not move, so only the poll can find it. The panel then starts at 300 - 4 = 296.
    world.pointer = Point{320, 685};
    world.loop.advance(0.1);
    EXPECT_TRUE(world.host->pointer().pointerInside());
    EXPECT_FALSE(world.panel->visible);

    world.scene().move(HitTarget::sheep(7), {{300, 200}, {340, 230}});
    world.loop.advance(0.1);
    EXPECT_TRUE(world.panel->visible);
    EXPECT_EQ(world.panel->rect, (ScreenInfo::Rect{296, 666, 48, 38}));
}

TEST(ScreenHostPointerTest, StoppingHidesThePanelAndLeavesThePointerAlone) {
    PointerWorld world;
    world.pointer = onSheep;
    world.loop.advance(0.1);
    ASSERT_TRUE(world.panel->visible);
    world.panel->onDown(onSheep);

    // The press above is still down, so this also checks that stopping ends a press halfway
    // through.
    world.host->setPace(Pace::stopped());
    EXPECT_FALSE(world.panel->visible);
    EXPECT_FALSE(world.host->pointer().pressed()) << "the release will not come back through a hidden panel";

    std::size_t heard = world.scene().moves.size();
    world.host->pointerMoved({600, 300}, world.loop.clock().uptime());
    EXPECT_EQ(world.scene().moves.size(), heard);
    EXPECT_EQ(world.host->lastPointer(), onSheep);
}

TEST(ScreenHostPointerTest, TurningInteractionOffHidesThePanel) {
    PointerWorld world;
    world.pointer = onSheep;
    world.loop.advance(0.1);
    ASSERT_TRUE(world.panel->visible);
    world.host->setInteractive(false);
    EXPECT_FALSE(world.panel->visible);
    // The pointer still rests on the sheep, so these frames would bring the panel back if the poll
    // ignored the setting.
    world.loop.advance(0.5);
    EXPECT_FALSE(world.panel->visible);
}

TEST(ScreenHostPointerTest, ResettingTheFlockHidesThePanelUntilTheNewSceneIsHovered) {
    PointerWorld world;
    world.pointer = onSheep;
    world.loop.advance(0.1);
    ASSERT_TRUE(world.panel->visible);

    world.host->resetFlock(std::nullopt);
    EXPECT_FALSE(world.panel->visible);
    // The pointer rests, and the new scene's sheep under it is found again.
    world.loop.advance(0.1);
    EXPECT_TRUE(world.panel->visible);
    // scene() now returns the scene the reset made, whose hover started empty, so this hover must
    // have been found after the reset.
    EXPECT_EQ(world.scene().hovered, HitTarget::sheep(7));
}

TEST(ScreenHostPointerTest, APressKeepsTheSceneMovingThroughADrawableStall) {
    PointerWorld world;
    world.pointer = onSheep;
    world.loop.advance(0.1);
    FakeSurface& window = world.surface(1);
    // The window stops handing out drawables, and the frames that follow put the host into a stall
    // that lasts past the current time.
    window.answers = {FakeSurface::Answer::none};
    world.loop.advance(0.1);
    ASSERT_GT(world.host->stalledUntil(), world.loop.clock().uptime());

    world.panel->onDown(onSheep);
    // Read after the press, so the comparison covers just the drag and the 0.2 s that follow: the
    // stall still holds back drawing and requests, while the drag reaches the scene.
    long drawn = world.host->framesDrawn();
    int requests = window.requests;
    world.panel->onDrag({130, 690});
    world.loop.advance(0.2);
    EXPECT_EQ(world.host->framesDrawn(), drawn);
    EXPECT_EQ(window.requests, requests);
    EXPECT_EQ(world.scene().drags.size(), 1u);
}

TEST(ScreenHostPointerTest, AHostWithoutAPanelStillFollowsThePointer) {
    PointerWorld world;
    // The host owned that panel, so world.panel must not be used from here on.
    world.host->setProxy(nullptr);
    EXPECT_EQ(world.host->proxy(), nullptr);
    world.pointer = onSheep;
    world.loop.advance(0.1);
    EXPECT_TRUE(world.host->pointer().pointerInside());
    EXPECT_EQ(world.scene().hovered, HitTarget::sheep(7));
}

} // namespace
} // namespace fernlow::wallpaper
