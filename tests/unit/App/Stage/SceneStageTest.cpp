/*
 * Drives a stage by hand with a fake loop, bakery, screen list and renderer, so a test decides
 * when time passes and when a bake finishes. Showing a theme on a started stage looks for a kept
 * preview, then in the plate cache, and bakes only if both lack it. The finished source is
 * installed, and the next drawn frame reveals it. The tests follow this path and its breaks: a
 * theme changed in mid-bake, a stop, a refused pass and a new screen size. The last one covers the
 * geometry between view and scene.
 */
#include "unit/App/Stage/StageTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

using testing::StageWorld;
using wallpaper::testing::markOf;

// Inheriting the world gives the tests its loop, bakery and counters as members, made anew for
// each test.
class SceneStageTest : public ::testing::Test, public StageWorld {};

TEST(SceneStagePreview, BakesTheLongestSideAt1280PixelsWithFivePasses) {
    struct Case {
        scene::float2 size;
        int width, height;
    };
    // The longest side becomes 1280 and the other follows in proportion: 900 * 1280 / 1440 is 800.
    // For 1 by 2000 the width would be 0.64, but it comes out as 1, never 0.
    for (const Case& c : {Case{{1440, 900}, 1280, 800}, Case{{900, 1440}, 800, 1280}, Case{{1, 2000}, 1, 1280}}) {
        render::BakeSettings settings = SceneStage::previewSettings(c.size);
        EXPECT_EQ(settings.width, c.width) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(settings.height, c.height) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(settings.passes, 5);
        EXPECT_EQ(settings.seed, 7u);
        EXPECT_TRUE(settings.gallery);
    }
}

TEST_F(SceneStageTest, PreparesBakesInstallsAndRevealsOnItsFirstFrame) {
    SceneStage& stage = make();
    stage.show(scene::Theme::standard());
    EXPECT_EQ(pendings, std::vector<bool>{true}) << "a stopped stage prepares when it starts";
    EXPECT_TRUE(bakery.bakes.empty());

    stage.start();
    // A moment on the loop is needed before the bake is there; show() and start() alone do not
    // begin it.
    loop.advance(0.001);
    ASSERT_EQ(bakery.bakes.size(), 1u);
    EXPECT_EQ(bakery.bakes[0]->settings, SceneStage::previewSettings({1440, 900}));
    EXPECT_TRUE(stage.isPreparing());
    EXPECT_TRUE(stage.linkPaused()) << "no frames while the bake runs";

    bakeAll();
    ASSERT_TRUE(stage.source());
    EXPECT_EQ(markOf(stage.source()->meadow), bakery.bakes[0]->mark);
    EXPECT_EQ(bakery.stored.size(), 1u) << "a finished preview goes into the plate cache";
    EXPECT_FALSE(stage.linkPaused());
    // Installing the source is not enough to reveal it: a frame has to be drawn first, so the loop
    // must run on after the bake.
    loop.advance(0.05);
    EXPECT_TRUE(stage.revealed());
    EXPECT_EQ(installs, std::vector<std::string>{"golden"});
    EXPECT_DOUBLE_EQ(aspects.at(0), 1.6);
    EXPECT_EQ(pendings.back(), false);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sizes.front(), QSize(720, 450)) << "one pixel per point offscreen";
    EXPECT_FALSE(stage.picture().isNull());

    // Selecting the shown scene again does nothing; neither does selecting one twice while it is prepared.
    stage.show(scene::Theme::standard());
    const scene::Theme dusk = scene::Theme::named("meadow-dusk");
    stage.show(dusk);
    stage.show(dusk);
    loop.advance(0.001);
    // Three more calls of show() add a single bake, the one for dusk.
    EXPECT_EQ(bakery.bakes.size(), 2u);
}

TEST_F(SceneStageTest, KeepsPreviewsAndTakesTheCacheFirst) {
    const scene::Theme golden = scene::Theme::standard();
    const scene::Theme dusk = scene::Theme::named("meadow-dusk");
    // The mark 7 identifies this cached plate, so the check on the source below can tell it from a
    // baked one.
    bakery.putInCache(SceneStage::previewSettings({1440, 900}), dusk, 7);
    SceneStage& stage = make();
    stage.start();
    stage.show(golden);
    loop.advance(0.001);
    bakeAll();
    stage.show(dusk);
    loop.advance(0.001);
    EXPECT_EQ(bakery.bakes.size(), 1u) << "the cached meadow needs no bake";
    EXPECT_EQ(markOf(stage.source()->meadow), 7);

    // Back to a scene already prepared: neither the cache nor the baker is asked.
    const int lookups = bakery.cacheLookups;
    stage.show(golden);
    // The loop has not moved since show(), so a kept preview is installed within the call itself.
    EXPECT_EQ(bakery.cacheLookups, lookups);
    EXPECT_EQ(stage.source()->theme, golden);
    EXPECT_EQ(stage.previewCount(), 2u);

    // Another main screen: the kept previews are for the old size and go at the next preparation.
    screens.list = {wallpaper::testing::screenInfo(1, 1280, 1024)};
    stage.show(dusk);
    loop.advance(0.001);
    EXPECT_EQ(bakery.bakes.back()->settings, SceneStage::previewSettings({1280, 1024}));
    // The two old previews are gone and the new bake has not finished, so nothing is kept at this
    // point.
    EXPECT_EQ(stage.previewCount(), 0u);
}

TEST_F(SceneStageTest, ALateBakeIsDroppedAndStoppingCancelsTheBake) {
    const scene::Theme golden = scene::Theme::standard();
    const scene::Theme dusk = scene::Theme::named("meadow-dusk");
    SceneStage& stage = make();
    stage.start();
    stage.show(golden);
    loop.advance(0.001);
    // One pass of the golden bake is done when the user moves on, so its count of encoded passes
    // must still be 1 at the end, not 5.
    ASSERT_TRUE(bakery.finishPass());
    stage.show(dusk);
    bakeAll();
    ASSERT_TRUE(stage.source());
    EXPECT_EQ(stage.source()->theme, dusk) << "the golden bake finished after the user moved on";
    EXPECT_EQ(bakery.bakes[0]->encoded, 1) << "and it baked no further";
    loop.advance(0.05);
    EXPECT_EQ(installs, std::vector<std::string>{"meadow-dusk"});

    // Stopping while a bake runs cancels it; starting again looks in the cache first.
    stage.show(golden);
    loop.advance(0.001);
    // The golden bake was dropped earlier and left no preview, so showing that theme has started a
    // new one, which this count includes.
    const std::size_t bakes = bakery.bakes.size();
    stage.stop();
    EXPECT_FALSE(stage.isPreparing());
    // Finishing bakes after the stop must change nothing: the source stays dusk.
    bakeAll();
    EXPECT_EQ(stage.source()->theme, dusk);
    const int lookups = bakery.cacheLookups;
    stage.start();
    loop.advance(0.001);
    EXPECT_EQ(bakery.cacheLookups, lookups + 1);
    // The stopped bake is not resumed. Its theme is still wanted after the restart, so the cache
    // is asked once more and, holding nothing, leads to a new bake.
    EXPECT_EQ(bakery.bakes.size(), bakes + 1);
}

TEST_F(SceneStageTest, ABakeTheGpuRefusesIsReportedAsAFailure) {
    bakery.refusesPasses = true;
    SceneStage& stage = make();
    stage.start();
    stage.show(scene::Theme::standard());
    loop.advance(0.01);
    // The refusal ends the preparation with one report and no source, so the stage does not stay
    // in the preparing state.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(stage.source());
    EXPECT_FALSE(stage.isPreparing());
}

TEST_F(SceneStageTest, StepsByTheTimeBetweenFramesAtThePreviewQualitysRates) {
    SceneStage& stage = make(true);
    stage.start();
    stage.show(scene::Theme::standard());
    loop.advance(0.001);
    bakeAll();
    ASSERT_EQ(fakes.size(), 1u);
    wallpaper::testing::FakeScene& scene = *fakes[0];
    ASSERT_FALSE(scene.steps.empty());
    EXPECT_FLOAT_EQ(scene.steps[0], 1.0f / 60) << "the first frame after an install steps 1/60 s";

    // Calm and unattended: the balanced quality's ambient 30 frames per second.
    EXPECT_EQ(stage.appliedFPS(), 30);
    scene.lively = true;
    loop.advance(1.0 / 30);
    EXPECT_EQ(stage.appliedFPS(), 60);

    // A second without frames (the window was in the background) steps 0.25 s in 8 sub-steps.
    foreground = false;
    loop.advance(1.0);
    foreground = true;
    // Cleared so that only the steps of the first frame after the gap are counted. The advance is
    // just over 1/60 s to be sure of reaching that frame.
    scene.steps.clear();
    loop.advance(1.0 / 60 + 0.001);
    ASSERT_EQ(scene.steps.size(), 8u);
    // The gap of a second is cut to 0.25 s and split evenly, 0.03125 s a step, so the scene never
    // takes one long step.
    for (float dt : scene.steps) EXPECT_FLOAT_EQ(dt, 0.25f / 8);

    // No picture, no reveal: a frame the renderer refuses still steps the scene.
    renderer->refuses = true;
    scene.steps.clear();
    loop.advance(1.0 / 60);
    EXPECT_FALSE(scene.steps.empty());
}

TEST_F(SceneStageTest, ThemesOfTheSameLensKeepTheirSceneOthersGetANewOne) {
    SceneStage& stage = make();
    stage.start();
    stage.show(scene::Theme::standard());
    loop.advance(0.001);
    bakeAll();
    scene::LiveScene* first = stage.scene();
    ASSERT_NE(app::testing::pastureScene(stage), nullptr);
    EXPECT_TRUE(app::testing::pastureScene(stage)->menu().opensOnHold());
    EXPECT_EQ(app::testing::pastureScene(stage)->visits.surface(), scene::VisitSurface::gallery)
        << "a first-time user's meadow lives in the window only";

    stage.show(scene::Theme::named("meadow-dusk"));
    loop.advance(0.001);
    bakeAll();
    // The same pointer means that the scene lives on and only its theme was changed; a theme with
    // another lens replaces the scene.
    EXPECT_EQ(stage.scene(), first);
    EXPECT_EQ(app::testing::pastureScene(stage)->theme, scene::Theme::named("meadow-dusk"));

    const scene::Theme night = scene::Theme::named("night");
    ASSERT_FALSE(night.usesOriginLens());
    stage.show(night);
    loop.advance(0.001);
    bakeAll();
    EXPECT_NE(stage.scene(), first);
    EXPECT_EQ(app::testing::pastureScene(stage), nullptr) << "the summer night is a scene of its own";
    EXPECT_EQ(renderersMade, 1) << "the renderer is made once and kept";

    // Unloading drops the scene, the source, the theme and the kept previews together, so a later
    // show would have to prepare from the start.
    stage.unload();
    EXPECT_EQ(stage.scene(), nullptr);
    EXPECT_FALSE(stage.source());
    EXPECT_FALSE(stage.theme());
    EXPECT_EQ(stage.previewCount(), 0u);
    EXPECT_FALSE(stage.revealed());
}

TEST(SceneStageGeometry, TheRingsSafeAreaKeepsClearOfTheControls) {
    testing::application();
    StageWorld world;
    SceneStage& stage = world.make();
    stage.ringInsets = QMargins(6, 36, 6, 64);
    // The insets come off the size: 760 - 6 - 6 is 748 wide and 520 - 36 - 64 is 420 high. In the
    // lower hosts below, the bottom inset shrinks from 64 to 60 and then to 50, while the top
    // keeps its 36.
    EXPECT_EQ(stage.ringSafe({760, 520}), QRectF(6, 36, 748, 520 - 36 - 64));
    // Low hosts give up some of the bottom inset, never below 50 points.
    EXPECT_EQ(stage.ringSafe({760, 180}), QRectF(6, 36, 748, 180 - 36 - 60));
    EXPECT_EQ(stage.ringSafe({760, 120}), QRectF(6, 36, 748, 120 - 36 - 50));

    EXPECT_FALSE(stage.scenePoint({10, 10})) << "no scene point without a source";
    stage.start();
    stage.show(scene::Theme::standard());
    world.loop.advance(0.001);
    world.bakeAll();
    // The stage is 720 points wide for a scene of 1440, so a view point is doubled: the middle
    // (360, 225) becomes (720, 450). Before a source is installed there is no such scale, hence
    // the empty result above.
    EXPECT_EQ(stage.scenePoint({360, 225}), (scene::float2{720, 450}));
    EXPECT_EQ(stage.scenePoint({720, 0}), (scene::float2{1440, 0}));
}

} // namespace
} // namespace fernlow::app
