// The sheep ring on the desktop: kept in step with the scene's menu, shown in its panel, chosen from by a held
// drag or by clicks, and gone again, animated or at once.

#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Ring/RingTestSupport.h"
#include "Scene/Pasture/Simulation.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"
#include "unit/Wallpaper/Pointer/PanelTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using scene::HitTarget;
using scene::SheepChoice;
using scene::Simulation;
using Point = ScreenInfo::Point;

class FakeRingPanel : public RingPanel {
public:
    explicit FakeRingPanel(const ScreenInfo::Rect& frame) : rect(frame) {
        content.resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    }
    ScreenInfo::Rect frame() const override { return rect; }
    void setFrame(const ScreenInfo::Rect& frame) override { rect = frame; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool catchesClicks() const override { return catches; }
    void setCatchesClicks(bool value) override { catches = value; }
    void setCursor(Cursor value) override { cursor = value; }
    QWidget* contentView() const override { return &content; }

    ScreenInfo::Rect rect;
    mutable QWidget content;
    bool visible = false;
    bool catches = false;
    Cursor cursor = Cursor::arrow;
};

// A revealed host of a 1440 x 900 screen over a real pasture, with a click-catching panel and a ring panel.
struct RingHostWorld : testing::HostWorld {
    // Without `ringPanels` the desktop hands its hosts no ring panel, as one without a window for it would.
    explicit RingHostWorld(bool ringPanels = true) {
        testing::offscreenApplication();
        ScreenInfo screen = testing::screenInfo(1, 1440, 900);
        screens.list = {screen};
        bakery.putInCache(ScreenHost::bakeSettings(screen), scene::Theme::standard(), 7);
        environment.makeScene = [this](scene::float2 size, const scene::Theme& theme, std::uint64_t) {
            auto made = std::make_unique<Simulation>(size, theme, 12);
            sim = made.get();
            return made;
        };
        if (ringPanels) {
            environment.makeRingPanel = [this](const ScreenInfo& s) {
                auto made = std::make_unique<FakeRingPanel>(s.frame);
                panel = made.get();
                ++panelsMade;
                return made;
            };
        }
        host = ScreenHost::make(environment, screen, scene::Theme::standard(), false, std::nullopt);
        auto owned = std::make_unique<testing::FakePanel>();
        proxy = owned.get();
        host->setProxy(std::move(owned));
        loop.advance(0.1);
    }

    // The scene opens the menu of a meadow sheep that shows on screen, away from the edges.
    std::shared_ptr<scene::Sheep> openMenu() {
        for (const auto& s : sim->flock().sheep()) {
            if (s == sim->flock().companion()) continue;
            auto r = sim->rect(HitTarget::sheep(s->id));
            if (!r) continue;
            float x = (r->min.x + r->max.x) / 2, y = (r->min.y + r->max.y) / 2;
            if (x < 200 || x > 1240 || y < 200 || y > 700) continue;
            sim->menu().open(s);
            return s;
        }
        return nullptr;
    }
    // The menu sheep's centre in screen points.
    Point sheepPoint() const {
        auto anchor = sim->menuAnchor();
        return {anchor->center.x, 900 - anchor->center.y};
    }
    Point itemPoint(const SheepChoice& item) const { return host->ring()->layout.point(item); }

    std::shared_ptr<ScreenHost> host;
    Simulation* sim = nullptr;
    testing::FakePanel* proxy = nullptr;
    FakeRingPanel* panel = nullptr;
    int panelsMade = 0;
};

TEST(ScreenHostRing, AMenuOpenedWithoutAPressIsAClickMenu) {
    RingHostWorld world;
    ASSERT_TRUE(world.host->isRevealed());
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);

    ASSERT_TRUE(world.host->ring());
    EXPECT_FALSE(world.host->ringHeld());
    ASSERT_TRUE(world.panel);
    EXPECT_TRUE(world.panel->visible);
    EXPECT_TRUE(world.panel->catches);
    EXPECT_FALSE(world.proxy->visible);
    EXPECT_EQ(world.host->ring()->choices, world.sim->menuChoices());
    Point sheep = world.sheepPoint();
    EXPECT_EQ(world.host->ring()->origin, sheep);
    EXPECT_GE(world.host->activeUntil(), world.loop.clock().uptime() + 2.8);

    // Hover highlights by position, with the pointing hand.
    SheepChoice item = SheepChoice::mood(circle::CircleMember::Mood::happy);
    world.panel->onMove(world.itemPoint(item));
    EXPECT_EQ(world.host->ring()->highlighted(), item);
    EXPECT_EQ(world.panel->cursor, RingPanel::Cursor::pointingHand);
    world.panel->onMove(sheep);
    EXPECT_EQ(world.host->ring()->highlighted(), std::nullopt);
    EXPECT_EQ(world.panel->cursor, RingPanel::Cursor::arrow);
    EXPECT_EQ(world.panelsMade, 1);
}

// The ring's panel is the desktop's own kind of window, which only the desktop makes: a host shared by every desktop
// makes none of its own, even where Qt's widgets would let it make an X11 one, and the ring stays closed.
TEST(ScreenHostRing, WithoutTheDesktopsRingPanelTheRingStaysClosed) {
    RingHostWorld world(false);
    ASSERT_TRUE(world.host->isRevealed());
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    EXPECT_FALSE(world.host->ring());
    EXPECT_EQ(world.host->ringPanel(), nullptr);
}

TEST(ScreenHostRing, AnOpenRingKeepsTheSceneMovingWhileDrawablesStall) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    testing::FakeSurface& window = world.surface(world.host->displayID());
    window.answers = {testing::FakeSurface::Answer::none};
    double t = world.loop.clock().uptime() + 1;
    world.host->tick(t);
    ASSERT_GT(world.host->stalledUntil(), t);

    // Held back, the ring's sheep still goes on living under the ring, though nothing is drawn.
    const double time = world.sim->time;
    const int requests = window.requests;
    world.host->tick(t + 0.5);
    EXPECT_GT(world.sim->time, time);
    EXPECT_EQ(window.requests, requests);
    EXPECT_TRUE(world.host->ring());
}

TEST(ScreenHostRing, AClickOnAnItemChoosesItOnReleaseAndThePanelGoesAfterTheRing) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    SheepChoice sleep = SheepChoice::mood(circle::CircleMember::Mood::tired);
    Point at = world.itemPoint(sleep);

    // Pressed on one item and released on another: only the highlight goes.
    world.panel->onDown(at);
    EXPECT_EQ(world.host->ring()->highlighted(), sleep);
    world.panel->onUp(world.sheepPoint());
    ASSERT_TRUE(world.host->ring());
    EXPECT_EQ(world.host->ring()->highlighted(), std::nullopt);

    auto menuSheep = world.sim->menu().sheep();
    world.panel->onDown(at);
    world.panel->onUp(at);
    EXPECT_FALSE(world.host->ring());
    EXPECT_FALSE(world.sim->menu().sheep()) << "the scene carried the item out and closed its menu";
    EXPECT_EQ(menuSheep->mood, circle::CircleMember::Mood::tired);
    EXPECT_FALSE(world.panel->catches);
    EXPECT_TRUE(world.panel->visible);
    world.loop.advance(0.44);
    EXPECT_TRUE(world.panel->visible) << "the ring is still flying away";
    world.loop.advance(0.02);
    EXPECT_FALSE(world.panel->visible);
}

TEST(ScreenHostRing, AClickOnGrassOrElsewhereOnlyClosesTheRing) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    // Far from every sheep: the top of the sky.
    world.panel->onDown({720, 895});
    EXPECT_FALSE(world.host->ring());
    EXPECT_FALSE(world.host->pressThrough());
    EXPECT_FALSE(world.sim->menu().sheep());
    world.panel->onUp({720, 895});

    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    world.panel->onElsewhere();
    EXPECT_FALSE(world.host->ring());
    EXPECT_FALSE(world.sim->menu().sheep());
}

TEST(ScreenHostRing, TheRingFollowsTheScenesMenuClosingByItself) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    world.sim->closeMenu();
    world.loop.advance(0.1);
    EXPECT_FALSE(world.host->ring());
}

TEST(ScreenHostRing, StoppingTheHostRemovesTheRingAndThePanelAtOnce) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    QWidget& content = world.panel->content;
    ASSERT_EQ(content.findChildren<QWidget*>().size(), 1u);

    world.host->setPace(Pace::stopped());
    EXPECT_FALSE(world.host->ring());
    EXPECT_FALSE(world.panel->visible);
    EXPECT_FALSE(world.panel->catches);
    EXPECT_FALSE(world.sim->menu().sheep());
    EXPECT_TRUE(content.findChildren<QWidget*>().empty()) << "no animation: the view is gone";
}

TEST(ScreenHostRing, AHeldPressDragsToAnItemAndChoosesItOnRelease) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    Point sheep = world.sheepPoint();
    world.sim->menu().close();
    world.proxy->onDown(sheep);
    // The hold opens the menu while the press is down.
    world.openMenu();
    ASSERT_TRUE(world.sim->menu().sheep());
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    EXPECT_TRUE(world.host->ringHeld());
    EXPECT_FALSE(world.panel->catches) << "the drag still belongs to the click-catching panel";
    EXPECT_EQ(world.host->ring()->pressOrigin, sheep);

    SheepChoice note = SheepChoice::note();
    Point at = world.itemPoint(note);
    world.proxy->onDrag(at);
    EXPECT_EQ(world.host->ring()->highlighted(), note);
    world.proxy->onUp(at);
    EXPECT_FALSE(world.host->ring());
    EXPECT_FALSE(world.sim->menu().sheep());
}

TEST(ScreenHostRing, AHeldPressReleasedInPlaceLeavesAClickMenu) {
    RingHostWorld world;
    ASSERT_TRUE(world.openMenu());
    Point sheep = world.sheepPoint();
    world.proxy->onDown(sheep);
    world.loop.advance(0.1);
    ASSERT_TRUE(world.host->ring());
    ASSERT_TRUE(world.host->ringHeld());
    world.proxy->onUp({sheep.x + 2, sheep.y});
    ASSERT_TRUE(world.host->ring());
    EXPECT_FALSE(world.host->ringHeld());
    EXPECT_TRUE(world.panel->catches);
    EXPECT_FALSE(world.proxy->visible);
}

} // namespace
} // namespace fernlow::wallpaper
