/*
 * Runs step() and checks what passing time does to the clock, the stirred grass, the fireflies,
 * the stars and the shooting stars. Tests set timers, goals or the land line directly so that an
 * event falls on a known step. Several values are set and then faded within one step, so the
 * expected numbers already include one step of fading.
 */
#include "unit/Scene/SummerNight/NightSupport.h"

#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using testing::night;
using testing::run;

TEST(NightStep, ALongStepCountsAsAtMostOneTwentieth) {
    auto scene = night();
    scene->step(0.2f);
    // The clock is a double fed with floats, so the expected value is 0.05f widened, not the
    // double 0.05.
    EXPECT_DOUBLE_EQ(scene->time, 0.05f);
    scene->step(0.01f);
    EXPECT_NEAR(scene->time, 0.06, 1e-7);
}

// A pointer sweeping fast over the ground stirs the grass; once it leaves, the stir fades slowly.
TEST(NightStep, ASweepStirsAndTheStirFadesWhenThePointerLeaves) {
    auto scene = night();
    const float dt = 1.0f / 60;
    for (int i = 0; i < 40; ++i) {
        // The x runs from 200 to 1040 in jumps of 60 pixels, then starts over, which keeps the
        // pointer fast throughout.
        scene->pointerMoved(float2{200.0f + 60 * static_cast<float>(i % 15), 600});
        scene->step(dt);
    }
    EXPECT_GT(scene->cursorSpeed, 9);
    EXPECT_GT(scene->cursorStir, 0.9f);
    EXPECT_TRUE(scene->isLively());

    scene->pointerMoved(std::nullopt);
    const float before = scene->cursorStir;
    scene->step(dt);
    EXPECT_EQ(scene->cursorSpeed, 0);
    EXPECT_FALSE(scene->lastCursorGround);
    // The speed drops to zero at once, but the stir loses only about 3.7 percent per step; 180
    // steps at that rate leave about 0.1 percent.
    EXPECT_NEAR(scene->cursorStir, before * (1 - 2.2f * dt), 1e-5f);
    run(*scene, 3);
    EXPECT_LT(scene->cursorStir, 0.03f);
}

TEST(NightStep, AFastPointerFrightensNearFireflies) {
    auto scene = night();
    run(*scene, 1);
    NightSimulation::Firefly& f = scene->fireflies[0];
    const float3 ground = Terrain::point(f.pos.x, f.pos.z);
    const float2 at = testing::screenOf(*scene, ground);
    const float3 oldGoal = f.pos + float3{0.5f, 0, 0};
    f.goal = oldGoal;
    // A long timer keeps the firefly from choosing a new goal by itself, so a changed goal can
    // only come from the fright.
    f.timer = 100;
    // Sweep across the firefly's spot on the ground.
    scene->pointerMoved(at - float2{60, 0});
    // The speed needs two ground points: this step records the first and the next one measures the
    // jump of 60 pixels.
    scene->step(1.0f / 60);
    scene->pointerMoved(at);
    const float3 start = f.pos;
    scene->step(1.0f / 60);
    ASSERT_GT(scene->cursorSpeed, 6);
    ASSERT_LT(length(f.pos.xz() - scene->cursorGround), 2.6f);
    // The fright sets 1.3 and the same step already takes its dt off.
    EXPECT_NEAR(f.hurry, 1.3f - 1.0f / 60, 1e-5f);
    EXPECT_GE(f.flash, 0.6f - 0.9f / 60);
    const float off = length(f.goal.xz() - start.xz());
    if (f.goal != oldGoal) { // the fright found a flyable goal
        EXPECT_GE(off, 2.4f);
        EXPECT_LE(off, 4.6f);
    }
    EXPECT_TRUE(scene->isLively());
}

TEST(NightStep, ANewFireflyFadesInAndAnAnswerFlashes) {
    auto scene = night();
    const float dt = 0.05f;
    NightSimulation::Firefly& f = scene->fireflies[1];
    // This is the clock's value after the next step, so the firefly's age is then exactly zero.
    f.born = scene->time + dt;
    // Steps of 0.05 leave 0.07, then 0.02, then less than zero, so the answer comes on the third
    // step.
    f.answerIn = 0.12f;
    scene->step(dt);
    EXPECT_EQ(f.light, 0) << "dark on the step it is born";
    scene->step(dt);
    scene->step(dt);
    EXPECT_NEAR(f.flash, 0.85f - 0.9f * dt, 1e-5f) << "the answer flashes, then fades";
    scene->step(dt);
    EXPECT_NEAR(f.flash, 0.85f - 1.8f * dt, 1e-5f);
    EXPECT_TRUE(scene->isLively());
    run(*scene, 1.0, dt);
    // The remaining 0.76 fades at 0.9 a second and is gone after about 0.84 s.
    EXPECT_EQ(f.flash, 0);
    EXPECT_GE(f.light, 0.1f) << "fully faded in, at least its glimmer";
}

TEST(NightStep, FirefliesDriftAboveTheGroundAndStayInView) {
    auto scene = night();
    run(*scene, 30, 1.0f / 30);
    for (const auto& f : scene->fireflies) {
        EXPECT_GE(f.pos.y, Terrain::height(f.pos.x, f.pos.z) + 0.12f - 1e-4f);
        EXPECT_TRUE(scene->camera.project(f.pos));
        EXPECT_LE(f.light, 1.0f + f.flash + 1e-5f);
    }
}

TEST(NightStep, StarsTwinkleWithinAFullTurn) {
    auto scene = night();
    run(*scene, 20, 0.05f);
    for (const auto& s : scene->stars) {
        EXPECT_GE(s.twinkle.x, 0);
        EXPECT_LT(s.twinkle.x, 6.2831855f);
        EXPECT_LT(s.twinkle.y, 6.2831855f);
    }
}

TEST(NightStep, ShootingStarsCrossTheSkyAndGo) {
    auto scene = night();
    EXPECT_GE(scene->nextMeteor, 20);
    EXPECT_LE(scene->nextMeteor, 60);
    // Many chances in a row: those that would end behind the land are lost, the others cross and go.
    int made = 0;
    for (int chance = 0; chance < 200; ++chance) {
        scene->meteors.clear();
        // Makes a chance due on the very next step.
        scene->nextMeteor = scene->time;
        scene->step(1.0f / 30);
        EXPECT_GE(scene->nextMeteor, scene->time + 80 - 0.1);
        if (scene->meteors.empty()) continue;
        ++made;
        const NightSimulation::Meteor m = scene->meteors[0];
        EXPECT_GT(m.vel.y, 0) << "always downward";
        EXPECT_GE(m.life, 0.55f);
        EXPECT_LE(m.life, 0.9f);
        // Where the head will be when its life runs out, found from the life still left.
        EXPECT_TRUE(scene->isSky(m.head + m.vel * (m.life - m.age)));
        EXPECT_TRUE(scene->isLively());
        // Puts the next chance far off, so that none joins in while this one crosses; 0.95 s
        // outlasts the longest life of 0.9.
        scene->nextMeteor = scene->time + 1000;
        testing::run(*scene, 0.95, 1.0f / 30);
        EXPECT_TRUE(scene->meteors.empty());
    }
    EXPECT_GT(made, 5);
    EXPECT_LT(made, 200);
}

TEST(NightStep, AShootingStarThatWouldEndBehindTheLandIsLetGo) {
    auto scene = night();
    // Land from 1 pixel down leaves no end point in the sky.
    scene->landLine.fill(1);
    scene->nextMeteor = 0.01;
    scene->step(0.02f);
    EXPECT_TRUE(scene->meteors.empty());
    // A lost chance still uses up its turn: the next one is 80 to 220 s away.
    EXPECT_GE(scene->nextMeteor, scene->time + 80 - 1e-6);
    EXPECT_LE(scene->nextMeteor, scene->time + 220 + 1e-6);
}

} // namespace
} // namespace fernlow::scene
