/*
 * Drives the welcome window's meadow by hand: updateFlow passes it the state of the flow,
 * tick(now) asks for one frame, and the tests then look at the scene, the renderer and the bakery.
 * The demo scene itself is checked first, for its placed clouds and sheep and for coming out the
 * same twice. Layers come from a shipped set, the cache or a bake, and while a bake is pending the
 * scene stands still. The other tests cover time steps, reduced motion and fades, and how presses
 * on the meadow come back as changes in the WelcomeFlow.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"
#include "unit/App/Stage/StageTestSupport.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "App/Welcome/DemoMeadow.h"
#include "App/Welcome/WelcomeFlow.h"
#include "App/Welcome/WelcomeMeadow.h"
#include "App/Welcome/WelcomePlates.h"
#include "Scene/Pasture/Simulation.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>

namespace fernlow::app {
namespace {

using scene::float2;
using scene::SheepLook;
using scene::Simulation;

TEST(DemoMeadowTest, CloudsAndTheFirstSheepArePlacedByHand) {
    const std::unique_ptr<Simulation> scene = DemoMeadow::make();
    ASSERT_GE(scene->sky().clouds().size(), 5u);
    const float centres[5][2] = {{14, 89}, {107, 54}, {282, 105}, {441, 91}, {568, 79}};
    const float widths[5] = {166, 56, 160, 62, 147};
    for (int i = 0; i < 5; ++i) {
        const scene::Cloud& cloud = scene->sky().clouds()[i];
        EXPECT_EQ(cloud.center.x, centres[i][0]) << i;
        EXPECT_EQ(cloud.center.y, centres[i][1]) << i;
        const scene::Cloud::Extent extent = cloud.extent();
        // The left and right extents are measured separately from the centre, so the width is
        // their sum, scaled by cloudUnit.
        EXPECT_NEAR((extent.left + extent.right) * DemoMeadow::cloudUnit, widths[i], 0.01) << i;
    }
    ASSERT_GE(scene->flock().sheep().size(), 3u);
    const scene::Sheep& first = *scene->flock().sheep()[0];
    // Found from the picture point (406, 324) rather than written as scene coordinates, so the
    // check follows the way the scene places its ground. There may be no ground at a point, hence
    // the assertion.
    const std::optional<float2> ground = DemoMeadow::ground(*scene, {406, 324});
    ASSERT_TRUE(ground);
    EXPECT_EQ(first.pos.x, ground->x);
    EXPECT_EQ(first.pos.y, ground->y);
    EXPECT_EQ(first.heading, 1.83f);
    EXPECT_EQ(first.mode, scene::Sheep::Mode::alert);
    EXPECT_EQ(first.timer, 9);
    EXPECT_EQ(first.graze, 0);
    EXPECT_EQ(first.look, 0.32038867f);
    EXPECT_EQ(first.framingScale, 1.7f);
    // Every later sheep keeps out of the two clear spots.
    for (std::size_t i = 3; i < scene->flock().sheep().size(); ++i) {
        const auto spot = scene->screenSpot(*scene->flock().sheep()[i]);
        // A sheep without a spot on the screen cannot stand in the way.
        if (!spot) continue;
        const float x = spot->feet.x, y = spot->feet.y;
        // Feet at (400, 260) would fail, being between 340 and 460 across and below 253; feet at
        // (400, 250) pass.
        EXPECT_FALSE(x > 340 && x < 460 && y > 245 + 8) << i << " at " << x << "," << y;
    }
    // The same demo every time.
    const std::unique_ptr<Simulation> again = DemoMeadow::make();
    ASSERT_EQ(again->flock().sheep().size(), scene->flock().sheep().size());
    for (std::size_t i = 0; i < scene->flock().sheep().size(); ++i) {
        // Compared without a tolerance, so whatever make() draws at random has to come from a
        // fixed seed.
        EXPECT_EQ(again->flock().sheep()[i]->pos.x, scene->flock().sheep()[i]->pos.x);
    }
}

TEST(DemoMeadowTest, AClickOnACloudDropsItsPieceOntoTheGrass) {
    // Five across and two down is about 5.4 points, still a click, so the piece goes down to y 273
    // and keeps the x of the release. Eight points is a drag and stays where it was let go, as
    // does a release with no known press.
    EXPECT_EQ(WelcomeMeadow::releasePoint(float2{100, 50}, float2{105, 52}).y, 273);
    EXPECT_EQ(WelcomeMeadow::releasePoint(float2{100, 50}, float2{105, 52}).x, 105);
    EXPECT_EQ(WelcomeMeadow::releasePoint(float2{100, 50}, float2{108, 50}).y, 50);
    EXPECT_EQ(WelcomeMeadow::releasePoint(std::nullopt, float2{100, 50}).y, 50);
    // Scaled from the widget's size to the scene's: 280 is a quarter of 1120 and gives 140 of 560,
    // and 193 is a quarter of 772 and gives 96.5 of 386.
    const float2 p = WelcomeMeadow::scenePoint(QPointF(280, 193), QSizeF(1120, 772), float2{560, 386});
    EXPECT_FLOAT_EQ(p.x, 140);
    EXPECT_FLOAT_EQ(p.y, 96.5f);
}

class WelcomeMeadowTest : public testing::WelcomeTest {
protected:
    WelcomeMeadowTest() : flow(nullptr, SheepLook(), scene::Theme::golden(), false, &palette) {}
    // These tests bring no bakery of their own, and the first tick already moves the scene.
    std::unique_ptr<WelcomeMeadow> show() {
        auto meadow = std::make_unique<WelcomeMeadow>(flow);
        meadow->resize(560, 386);
        meadow->show();
        // The arguments are, in order, snow, whether the cloud page shows, whether the window is
        // active and whether motion is reduced.
        meadow->updateFlow(flow.snow(), flow.page() == WelcomeFlow::Page::cloud, true, scene::Motion::reduced());
        return meadow;
    }
    void press(WelcomeMeadow& meadow, QPointF at, QEvent::Type type) {
        // The button stays the left one for both types, but after a release it no longer counts as
        // held.
        QMouseEvent event(type, at, meadow.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&meadow, &event);
    }

    // Shared with the meadow, which reports landed and greeted sheep into it for the tests to read
    // back.
    WelcomeFlow flow;
};

// The welcome meadow is the desktop's meadow at its size: its layers are baked in the background, and while that
// bake is pending the scene is neither stepped nor drawn (nothing happens that the user could not see); then every
// frame is composed over them, and a second meadow finds them in the cache.
TEST_F(WelcomeMeadowTest, WhileItsLayersBakeTheSceneIsNeitherSteppedNorDrawn) {
    wallpaper::testing::ScriptedBakery bakery;
    auto* renderer = new testing::CountingRenderer();
    std::unique_ptr<SceneStageRenderer> owned(renderer);
    WelcomeMeadow::Services services;
    services.bakery = &bakery;
    // Can hand out the renderer once; a second call would give null. The bare pointer above is for
    // reading and is good while the meadow keeps the renderer.
    services.makeRenderer = [&owned] { return std::move(owned); };
    WelcomeMeadow meadow(flow, services);
    meadow.resize(560, 386);
    meadow.show();
    meadow.updateFlow(false, true, true, false);
    Simulation& scene = meadow.scene();
    const double start = scene.time;

    meadow.tick(1);
    ASSERT_EQ(bakery.bakes.size(), 1u) << "the first frame starts the bake";
    EXPECT_EQ(bakery.bakes[0]->settings, WelcomeMeadow::bakeSettings());
    // Two pixels to each of the meadow's 560 x 386 points.
    EXPECT_EQ(bakery.bakes[0]->settings.width, 1120);
    EXPECT_EQ(bakery.bakes[0]->settings.height, 772);
    EXPECT_EQ(bakery.bakes[0]->theme().id, "golden");
    EXPECT_FALSE(meadow.composited());
    EXPECT_TRUE(meadow.baking());
    EXPECT_TRUE(meadow.paused()) << "the frame clock waits for the bake";
    meadow.tick(1.02);
    EXPECT_EQ(bakery.bakes.size(), 1u) << "one bake at a time";
    EXPECT_TRUE(renderer->sizes.empty());
    EXPECT_EQ(scene.time, start) << "a pending bake steps nothing";
    EXPECT_FALSE(meadow.hasPresented());

    // Pass by pass, each after the last has finished on the GPU.
    for (int pass = 0; pass < 3; ++pass) {
        // The bake has three passes. The loop has to move on after each, or the next one would not
        // have been started and there would be none to finish.
        ASSERT_TRUE(bakery.finishPass());
        loop.advance(0.01);
    }
    EXPECT_FALSE(meadow.baking());
    EXPECT_FALSE(meadow.paused());
    EXPECT_EQ(bakery.stored.size(), 1u) << "the finished layers are kept for the next start";
    meadow.tick(1.04);
    EXPECT_TRUE(meadow.composited());
    // The wait is not made up for: the step is 1/60 s, although 0.04 s lie between the first tick
    // and this one.
    EXPECT_NEAR(scene.time - start, 1.0 / 60, 1e-6) << "the first drawn frame is the first step";
    ASSERT_FALSE(renderer->sizes.empty());
    EXPECT_EQ(renderer->sizes.back(), QSize(1120, 772));
    EXPECT_EQ(renderer->marks.back(), bakery.bakes[0]->mark);

    // Snow is another theme: its scene waits for its own layers.
    meadow.updateFlow(true, true, true, false);
    // Kept so that the frames below can be shown to add neither a picture nor scene time while the
    // snow layers bake.
    const std::size_t drawn = renderer->sizes.size();
    const double before = scene.time;
    meadow.tick(1.06);
    ASSERT_EQ(bakery.bakes.size(), 2u);
    EXPECT_EQ(bakery.bakes[1]->theme().id, "first-snow");
    meadow.tick(1.08);
    EXPECT_EQ(scene.time, before);
    EXPECT_EQ(renderer->sizes.size(), drawn);

    // A later start finds the golden layers in the cache and bakes nothing.
    bakery.putInCache(WelcomeMeadow::bakeSettings(), scene::Theme::golden(), 7);
    // Gets only the other bakery's cache, so any bake the second meadow started would show in this
    // one's own list.
    wallpaper::testing::ScriptedBakery none;
    none.cache = bakery.cache;
    WelcomeMeadow::Services again;
    again.bakery = &none;
    again.makeRenderer = [] { return std::make_unique<testing::CountingRenderer>(); };
    WelcomeMeadow second(flow, again);
    second.resize(560, 386);
    second.show();
    second.updateFlow(false, true, true, false);
    second.tick(2);
    EXPECT_TRUE(none.bakes.empty());
    EXPECT_TRUE(second.composited());
}

// The sets shipped with the program come before the cache and any bake, but only one the compositor can use: with
// its live blades, or a plate that holds the near grass itself.
TEST_F(WelcomeMeadowTest, TheShippedPlateSetsShowAtOnceAndOneWithoutLiveBladesIsRefused) {
    struct Case {
        // What the shipped set claims about itself, and whether the meadow is then expected to use
        // it.
        bool holdsLiveZone;
        bool shown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        wallpaper::testing::ScriptedBakery bakery;
        auto* renderer = new testing::CountingRenderer();
        std::unique_ptr<SceneStageRenderer> owned(renderer);
        std::vector<std::string> asked;
        WelcomeMeadow::Services services;
        services.bakery = &bakery;
        services.makeRenderer = [&owned] { return std::move(owned); };
        services.bundled = [&](const scene::Theme& theme) -> std::optional<render::Meadow> {
            asked.push_back(theme.id);
            // The mark 9 shows up again in the renderer if this very set was drawn.
            render::Meadow meadow = wallpaper::testing::markedMeadow(9);
            meadow.holdsLiveZone = c.holdsLiveZone;
            return meadow;
        };
        WelcomeMeadow meadow(flow, services);
        meadow.resize(560, 386);
        meadow.show();
        meadow.updateFlow(false, true, true, false);
        meadow.tick(1);
        EXPECT_EQ(asked, (std::vector<std::string>{"golden"}));
        EXPECT_EQ(meadow.composited(), c.shown) << c.holdsLiveZone;
        // A usable set ends the search, with no cache lookup and no bake. A refused one is
        // followed by one lookup, which finds nothing here, and then by one bake.
        EXPECT_EQ(bakery.cacheLookups, c.shown ? 0 : 1) << c.holdsLiveZone;
        EXPECT_EQ(bakery.bakes.size(), c.shown ? 0u : 1u) << c.holdsLiveZone;
        if (c.shown) {
            ASSERT_FALSE(renderer->marks.empty());
            EXPECT_EQ(renderer->marks.back(), 9);
        }
    }
    // The shipped sets take the place of a bake, so their size has to equal the size the meadow
    // draws at.
    EXPECT_EQ(WelcomePlates::width, WelcomeMeadow::drawableWidth);
    EXPECT_EQ(WelcomePlates::height, WelcomeMeadow::drawableHeight);
}

TEST_F(WelcomeMeadowTest, AGpuThatRefusesTheBakeLeavesThePaintedMeadow) {
    wallpaper::testing::ScriptedBakery bakery;
    bakery.refusesPasses = true;
    WelcomeMeadow::Services services;
    services.bakery = &bakery;
    services.makeRenderer = [] { return std::make_unique<testing::CountingRenderer>(); };
    WelcomeMeadow meadow(flow, services);
    meadow.resize(560, 386);
    meadow.show();
    meadow.updateFlow(false, true, true, false);
    meadow.tick(1);
    // The second frame is where another attempt would show; the count below must stay at one.
    meadow.tick(1.02);
    EXPECT_FALSE(meadow.baking());
    EXPECT_FALSE(meadow.composited());
    EXPECT_EQ(bakery.bakes.size(), 1u) << "not tried again on every frame";
}

TEST_F(WelcomeMeadowTest, FramesStepTheSceneByTheTimeBetweenThemWithinBounds) {
    auto meadow = show();
    Simulation& scene = meadow->scene();
    ASSERT_TRUE(meadow->running());
    const double start = scene.time;
    meadow->tick(10);
    EXPECT_NEAR(scene.time - start, 1.0 / 60, 1e-6) << "the first frame steps 1/60 s";
    // Half a second has passed since the last frame, but the step is cut to 0.1 s.
    meadow->tick(10.5);
    EXPECT_NEAR(scene.time - start, 1.0 / 60 + 0.1, 1e-5) << "a long gap steps at most 0.1 s";
    const double before = scene.time;
    // This lies 0.3 s before the last frame; without a lower bound the scene would run backwards.
    meadow->tick(10.2);
    EXPECT_NEAR(scene.time, before, 1e-9) << "a time stamp from the past steps nothing";
    EXPECT_TRUE(meadow->hintShown());
    // 282 is the centre of the third cloud placed by DemoMeadow, and the tolerance of one point
    // leaves room for its drift in these frames.
    EXPECT_NEAR(meadow->hintCenter().x(), 282, 1) << "under the middle cloud, which drifts slowly";
}

TEST_F(WelcomeMeadowTest, APulledCloudLandsAsASheepAndTheFlowHearsOfIt) {
    auto meadow = show();
    // Assistive technologies press the meadow as a button.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(meadow.get());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_EQ(access->text(QAccessible::Name), "Pull a cloud down to make a sheep");
    ASSERT_NE(access->actionInterface(), nullptr);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_FALSE(meadow->scene().sky().blobs().empty()) << "the middle cloud's piece is out";
    // Pieces were found just above, so this comes down to the hint being hidden while one is out.
    EXPECT_FALSE(meadow->hintShown() && !meadow->scene().sky().blobs().empty());
    double t = 1;
    // Frames 1/30 s apart stay under the 0.1 s limit, so scene time keeps up with `t`. The bound
    // of 20 ends the loop after some 570 frames if nothing lands.
    while (!flow.landed() && t < 20) {
        meadow->tick(t);
        t += 1.0 / 30;
    }
    EXPECT_TRUE(flow.landed());
    EXPECT_GE(meadow->scene().flock().sheep().back()->born, 0);
    meadow->tick(t + 0.1);
    EXPECT_FALSE(meadow->hintShown()) << "the hint stays away once a sheep has landed";
}

TEST_F(WelcomeMeadowTest, AnInactiveWindowGetsOneFrameAndUnderReducedMotionACalmSceneRests) {
    auto meadow = show();
    meadow->updateFlow(false, true, false, false);
    // The window is inactive, yet this one frame is still drawn, so that it does not stay empty;
    // after it the meadow stops running.
    meadow->tick(1);
    EXPECT_TRUE(meadow->hasPresented());
    EXPECT_FALSE(meadow->running());
    meadow->updateFlow(false, true, true, true);
    EXPECT_TRUE(meadow->running());
    meadow->tick(2);
    meadow->tick(2.1);
    EXPECT_TRUE(meadow->paused()) << "nothing moves, so nothing is drawn";

    // A weather change draws again, without the fade under reduced motion.
    meadow->updateFlow(true, false, true, true);
    EXPECT_FALSE(meadow->paused());
    EXPECT_EQ(meadow->scene().theme.id, "first-snow");
    EXPECT_FALSE(meadow->fading());
    // No tick came between the two changes of weather, so there is no recent picture to fade from.
    meadow->updateFlow(false, false, true, false);
    EXPECT_FALSE(meadow->fading()) << "no frame drawn since the pause, so no fade";
    // Draws a picture, so the next change of weather has something to fade from.
    meadow->tick(3);
    meadow->updateFlow(true, false, true, false);
    EXPECT_TRUE(meadow->fading());
}

TEST_F(WelcomeMeadowTest, InTheFriendsDemoAPressOnAFriendGreetsIt) {
    // Set before show(), so that the meadow is built for the friends page, with its demo and name
    // tags.
    flow.setPage(WelcomeFlow::Page::friends);
    auto meadow = show();
    Simulation& scene = meadow->scene();
    ASSERT_TRUE(scene.nuzzleDemo());
    ASSERT_NE(meadow->nameTag("studio-may"), nullptr);
    ASSERT_NE(meadow->nameTag("studio-ash"), nullptr);
    meadow->tick(1);
    const auto at = [&](const std::string& member) {
        const auto spot = scene.screenSpot(*scene.player(member));
        // y grows downwards, so this aims above the feet, into the body: with ppm 40 the point is
        // 18 higher. The widget has the scene's size of 560 x 386, so scene points need no
        // scaling.
        return QPointF(spot->feet.x, spot->feet.y - 0.45 * spot->ppm);
    };
    // The user's own sheep does nothing in the welcome window.
    press(*meadow, at("studio-me"), QEvent::MouseButtonPress);
    press(*meadow, at("studio-me"), QEvent::MouseButtonRelease);
    EXPECT_EQ(flow.rehearsal(), 0);
    EXPECT_FALSE(flow.greeted());
    press(*meadow, at("studio-ash"), QEvent::MouseButtonPress);
    press(*meadow, at("studio-ash"), QEvent::MouseButtonRelease);
    // Names the friend greeted last and is no count: 2 for studio-ash here, then 1 for studio-may
    // below.
    EXPECT_EQ(flow.greeted(), 2);
    press(*meadow, at("studio-may"), QEvent::MouseButtonPress);
    press(*meadow, at("studio-may"), QEvent::MouseButtonRelease);
    EXPECT_EQ(flow.greeted(), 1);
}

TEST_F(WelcomeMeadowTest, ThePairPreviewStagesOneNuzzlePerNewRehearsal) {
    // Set before the meadow is made, which leaves out the name tags because of it.
    flow.pairPreview = true;
    flow.setPage(WelcomeFlow::Page::friends);
    auto meadow = show();
    Simulation& scene = meadow->scene();
    EXPECT_EQ(meadow->nameTag("studio-may"), nullptr) << "the pair preview has no name tags";
    meadow->tick(1);
    flow.tryNuzzle(false);
    // tryNuzzle changes only the flow; the meadow learns of the new rehearsal through this call
    // and starts the nuzzle.
    meadow->updateFlow(false, false, true, false);
    EXPECT_TRUE(scene.player("studio-me")->play.busy());
}

} // namespace
} // namespace fernlow::app
