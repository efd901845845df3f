/*
 * Tests the lights of a Christmas Eve scene and the procession that crosses its sky. Sky and field
 * lights are laid out once, when the object is built from a camera, and draw turns them into glows
 * and sprites for a given time. Glows go in a fixed order, sky lights, then the trail of a
 * crossing, then field lamps, and the frame's counts mark where the ranges end. The last test runs
 * the same drawing through Simulation, where the scene's own sprites come after those of the sky.
 */
#include "Scene/Bedroom/ChristmasEve.h"

#include "Frame/FrameData.h"
#include "SceneBase/Theme.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fernlow::scene {
namespace {

Camera lens(float aspect) { return Camera::scene(aspect, Theme::noel()); }

TEST(ChristmasEvePassage, FourCrossingsEverySevenHundredFourSeconds) {
    using P = ChristmasEve::Passage;
    struct Case {
        double t;
        std::optional<P> expected;
    };
    // Time 4 starts a cycle of 704 seconds, with crossings at 0, 163, 369 and 517 that last 12
    // seconds each, the end not included. For the last row, 4 + 3 * 704 + 369 + 2 is 2487; less 4
    // and taken modulo 704 that leaves 371, so crossing 2 has the age 371 - 369 = 2.
    const Case cases[] = {
        {0, std::nullopt},
        {3.9, std::nullopt},
        {4.0, P{0, 0}},
        {4 + 11.5, P{11.5f, 0}},
        {4 + 12, std::nullopt},
        {4 + 163 + 11.9, P{static_cast<float>(163 + 11.9 - 163), 1}},
        {4 + 163 + 12, std::nullopt},
        {4 + 369 + 5, P{5, 2}},
        {4 + 517 + 1, P{1, 3}},
        {4 + 600, std::nullopt},
        {4 + 704, P{0, 0}},
        {4 + 3 * 704 + 369 + 2, P{2, 2}},
    };
    for (const Case& c : cases) {
        const std::optional<P> got = ChristmasEve::passage(c.t);
        // This has to stop the test on a mismatch, since the lines below read both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.t;
        if (got) {
            EXPECT_EQ(got->index, c.expected->index) << c.t;
            EXPECT_NEAR(got->age, c.expected->age, 1e-4f) << c.t;
        }
    }
}

TEST(ChristmasEveLights, TheGarlandStarsAndLampsAreLaidOutOnceForTheCamera) {
    const ChristmasEve eve(lens(1.6f));
    ASSERT_GE(eve.sky.size(), 8u);
    EXPECT_EQ(eve.sky[0].uv, (float2{0.1f, 0.235f}));
    EXPECT_EQ(eve.sky[0].tint, ChristmasEve::cherry);
    EXPECT_EQ(eve.sky[7].tint, ChristmasEve::honey);
    // The first eight sky lights are the garland, all of equal power; the stars follow from index
    // 8, which the loop below relies on.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eve.sky[static_cast<std::size_t>(i)].power, 1.52f);
    EXPECT_LE(eve.sky.size(), 8u + 212u);
    EXPECT_GT(eve.sky.size(), 8u + 100u) << "most star tries are above the hills";
    for (std::size_t i = 8; i < eve.sky.size(); ++i) {
        const ChristmasEve::Light& star = eve.sky[i];
        EXPECT_LE(star.uv.y, 0.355f);
        EXPECT_EQ(star.rays, 0);
        EXPECT_EQ(star.depth, 0);
    }
    EXPECT_FALSE(eve.field.empty());
    EXPECT_LE(eve.field.size(), 66u);
    for (const ChristmasEve::Light& lamp : eve.field) {
        // Lamps lie strictly between 0.9 and 1 in depth, while the stars above have exactly 0.
        EXPECT_GT(lamp.depth, 0.9f);
        EXPECT_LT(lamp.depth, 1);
        EXPECT_GE(lamp.blur, 0);
        EXPECT_LE(lamp.blur, 1);
        EXPECT_TRUE(lamp.tint == ChristmasEve::cherry || lamp.tint == ChristmasEve::pine ||
                    lamp.tint == ChristmasEve::honey);
    }

    // The same screen shape gives the same lights; a wider one more stars, capped beyond 1.84.
    const ChristmasEve again(lens(1.6f));
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(again.field.size(), eve.field.size());
    for (std::size_t i = 0; i < eve.field.size(); ++i) EXPECT_EQ(again.field[i].uv, eve.field[i].uv);
    EXPECT_LE(ChristmasEve(lens(2.4f)).sky.size(), 8u + 243u);
}

TEST(ChristmasEveDraw, SkyLightsTheProcessionAndFieldLampsInTheirRanges) {
    const ChristmasEve eve(lens(1.6f));
    const float2 pixels{1600, 1000};
    frame::FrameData quiet;
    // At 2 seconds no crossing has begun, so the frame holds the laid-out lights and no sprites.
    eve.draw(quiet, pixels, 2);
    EXPECT_EQ(quiet.skyGlows, static_cast<int>(eve.sky.size()));
    EXPECT_EQ(quiet.fieldGlows, static_cast<int>(eve.field.size()));
    EXPECT_EQ(quiet.glows.size(), eve.sky.size() + eve.field.size());
    EXPECT_EQ(quiet.skySprites, 0);
    EXPECT_TRUE(quiet.sprites.empty());
    // The last part of shape tells the kinds apart: 1 for a sky light, 2 for a field lamp, and 0
    // for the trail's sparks further down.
    EXPECT_EQ(quiet.glows[0].shape.w, 1);
    EXPECT_EQ(quiet.glows.back().shape.w, 2);
    // Positions are in pixels: the first light's u of 0.1 times the width of 1600 gives 160.
    EXPECT_FLOAT_EQ(quiet.glows[0].pos.x, 160);
    EXPECT_FLOAT_EQ(quiet.glows[0].tail.w, 0.066f * quiet.glows[0].color.w);

    frame::FrameData passing;
    // An age of 6 is half of the crossing's 12 seconds. The trail adds 52 glows to the sky range
    // and leaves the field's count alone.
    eve.draw(passing, pixels, 4 + 6);
    EXPECT_EQ(passing.skyGlows, static_cast<int>(eve.sky.size() + 52));
    EXPECT_EQ(passing.fieldGlows, static_cast<int>(eve.field.size()));
    ASSERT_EQ(passing.sprites.size(), 3u);
    EXPECT_EQ(passing.skySprites, 3);
    EXPECT_EQ(passing.sprites[0].shape.x, 15);
    EXPECT_EQ(passing.sprites[1].shape.x, 16);
    EXPECT_EQ(passing.sprites[2].shape.x, 16);
    // Halfway through, the head is near the middle of the width, high in the sky; the sleigh trails its team.
    const float B = 0.001f * std::min(0.88f * 1600, 1000.0f);
    // Here 0.88 * 1600 is 1408, so the height of 1000 is the smaller; B is then 1 and the size 24
    // pixels.
    EXPECT_EQ(passing.sprites[0].pos.z, 24 * B);
    // The x positions rise from the sleigh to the head of the team, so the procession moves to the
    // right.
    EXPECT_LT(passing.sprites[0].pos.x, passing.sprites[1].pos.x);
    EXPECT_LT(passing.sprites[1].pos.x, passing.sprites[2].pos.x);
    EXPECT_GT(passing.sprites[2].pos.x, 0.4f * 1600);
    EXPECT_LT(passing.sprites[2].pos.y, 0.35f * 1000);
    EXPECT_EQ(passing.sprites[0].color.w, 1);
    // The trail's sparks are drawn from the same offsets every frame.
    frame::FrameData again;
    eve.draw(again, pixels, 4 + 6);
    for (int i = 0; i < 52; ++i) {
        // Sparks sit right after the laid-out sky lights, so their indices start at the size of
        // that list.
        const std::size_t k = eve.sky.size() + static_cast<std::size_t>(i);
        EXPECT_EQ(again.glows[k], passing.glows[k]);
        EXPECT_EQ(passing.glows[k].shape, (frame::float4{0, 0, 0, 0}));
    }

    // The procession fades out in its last moments.
    frame::FrameData ending;
    eve.draw(ending, pixels, 4 + 11.9);
    // With 0.1 seconds left the opacity is 1.6 * 0.1 = 0.16. The same product halfway through
    // would be 9.6, yet the check above finds 1, so it is capped there.
    EXPECT_NEAR(ending.sprites[0].color.w, 1.6f * 0.1f, 1e-3f);
}

// The lights' flicker runs on across the clock's wrap at 4096 seconds without a jump.
TEST(ChristmasEveDraw, FlickerIsContinuousAcrossTheClockWrap) {
    const ChristmasEve eve(lens(1.6f));
    frame::FrameData before;
    frame::FrameData after;
    eve.draw(before, {1600, 1000}, 4096 - 0.001);
    eve.draw(after, {1600, 1000}, 4096 + 0.001);
    // Neither time falls in a crossing: 4096 - 4 modulo 704 is 572, past the end of the last one
    // at 529. Both frames therefore hold the same lights in the same order, and equal indices can
    // be compared.
    ASSERT_EQ(before.glows.size(), after.glows.size());
    for (std::size_t i = 0; i < before.glows.size(); ++i) {
        // The two frames are 2 milliseconds apart, so a flicker that runs on smoothly changes very
        // little; one that restarted at the wrap could leap by more.
        EXPECT_NEAR(before.glows[i].color.w, after.glows[i].color.w, 0.02f) << i;
    }
}

TEST(ChristmasEveDraw, ThePastureUnderNoelDrawsTheBedroomsLights) {
    Simulation scene({1600, 1000}, Theme::noel(), 5);
    ASSERT_TRUE(scene.eve);
    // The crossings are timed from flightEpoch, not from zero, so this is 3 seconds into the first
    // one.
    scene.time = scene.flightEpoch + 4 + 3;
    const frame::FrameData data = scene.frame(1);
    EXPECT_EQ(data.skyGlows, static_cast<int>(scene.eve->sky.size() + 52));
    EXPECT_EQ(data.fieldGlows, static_cast<int>(scene.eve->field.size()));
    EXPECT_EQ(data.skySprites, 3);
    EXPECT_EQ(data.sprites[0].shape.x, 15);
    ASSERT_FALSE(data.stack.empty());
    EXPECT_EQ(data.stack[0].lower, 3) << "the bedroom's layers start after the sky sprites";

    // Another theme is the counterpart: without these lights the frame has no glows at all.
    Simulation plain({1600, 1000}, Theme::golden(), 5);
    const frame::FrameData day = plain.frame(1);
    EXPECT_TRUE(day.glows.empty());
    EXPECT_EQ(day.skyGlows, 0);
}

} // namespace
} // namespace fernlow::scene
