/*
 * Builds live scenes through makeLiveScene and checks which concrete class comes back and that the
 * theme and size arrive intact. A last case drives the file calls of a night scene, which holds no
 * files.
 */
#include "Scene/Factory/SceneFactory.h"

#include "Frame/FrameData.h"
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/SummerNight/NightSimulation.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

constexpr float2 view{1280, 800};

// Works on a copy, so everything but the kind, the preset's id included, stays as the base has it.
Theme withKind(const Theme& base, Theme::Kind kind) {
    Theme theme = base;
    theme.kind = kind;
    return theme;
}

TEST(MakeLiveScene, ChoosesTheSceneByKindAlone) {
    EXPECT_NE(dynamic_cast<Simulation*>(makeLiveScene(view, Theme::golden(), 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<Simulation*>(makeLiveScene(view, Theme::day(), 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<NightSimulation*>(makeLiveScene(view, Theme::night(), 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<ChristmasSimulation*>(makeLiveScene(view, Theme::christmas(), 1).get()), nullptr);
    // A pasture id with another kind still gets the seasonal scene.
    EXPECT_NE(dynamic_cast<NightSimulation*>(
                  makeLiveScene(view, withKind(Theme::golden(), Theme::Kind::fireflies), 1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ChristmasSimulation*>(
                  makeLiveScene(view, withKind(Theme::firstSnow(), Theme::Kind::christmas), 1).get()),
              nullptr);
}

// The exposure is moved off the preset's value, so a scene that looked the preset up again by id
// would fail the comparison.
TEST(MakeLiveScene, PassesTheThemeOnUnchanged) {
    Theme tinted = Theme::meadowDusk();
    tinted.exposure = 0.5f;
    auto scene = makeLiveScene(view, tinted, 9);
    // The cast pointer owns nothing; scene must outlive it.
    auto* pasture = dynamic_cast<Simulation*>(scene.get());
    ASSERT_NE(pasture, nullptr);
    EXPECT_EQ(pasture->theme, tinted);
    EXPECT_EQ(pasture->size, view);
}

// All four file calls go through the common scene interface and must be harmless here, the drop to
// nowhere included.
TEST(LiveScene, SceneWithoutFilesKeepsNoneAndIgnoresRestore) {
    auto scene = makeLiveScene(view, Theme::night(), 3);
    scene->restoreFiles({{100, 600}, {300, 650}});
    scene->fileLifted({100, 600});
    scene->fileCarried(float2{120, 610});
    scene->fileDropped(std::nullopt);
    EXPECT_TRUE(scene->keptFiles().empty());
}

} // namespace
} // namespace fernlow::scene
