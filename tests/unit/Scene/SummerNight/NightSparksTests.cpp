/*
 * Follows a light from the press that frees it to the star or firefly it turns into. A pressed
 * star's light starts Tethered and becomes Carried when pulled far enough; the release then makes
 * it Returning, Settling, Falling or Rising, depending on how far it got and where it is let go. A
 * clicked firefly's light goes straight to Rising and is not held. Sparks live in the scene's
 * list, and dragging points at the same object while the pointer holds one. Steps must run after a
 * release before the spark leaves the list.
 */
#include "unit/Scene/SummerNight/NightSupport.h"

#include <gtest/gtest.h>

#include <variant>

namespace fernlow::scene {
namespace {

using testing::night;
using testing::run;
using Spark = NightSimulation::Spark;

template <class Phase> bool isIn(const Spark& spark) { return std::holds_alternative<Phase>(spark.phase); }

// Holds the pointer down on a star and drags it away by offset, moving the pointer a little each step.
void pullStar(NightSimulation& scene, const NightSimulation::Star& star, float2 offset) {
    // Callers pass a copy of the star, since tearing it free takes it out of the scene's list and
    // a reference into that list would no longer name it.
    const float2 from = star.pos;
    // A failed assertion leaves only this helper, not the calling test, so callers check dragging
    // again themselves.
    ASSERT_TRUE(scene.pointerDown(from));
    for (int i = 1; i <= 30; ++i) {
        // Thirty steps of 1/60 s spread the pull over half a second, and the last one, at 30/30,
        // lands exactly on the full offset.
        scene.pointerDragged(from + offset * (static_cast<float>(i) / 30));
        scene.step(1.0f / 60);
    }
    // The pointer rests here while the light catches up with it.
    run(scene, 0.5);
}

// A point over the meadow whose ground lies between 3.2 and 40 m away.
float2 meadowPoint(const NightSimulation& scene) {
    // Scans up from near the bottom edge in steps of 4 pixels, so the nearest ground that
    // qualifies wins.
    for (float y = scene.size.y * 0.95f; y > 0; y -= 4) {
        const auto ground = scene.camera.groundPoint(float2{640, y} / scene.size);
        if (!ground) continue;
        const float along = dot(scene.camera.forward, *ground - scene.camera.position);
        // The depth is taken along the view direction, and 8 to 30 stays well inside the limits at
        // both ends.
        if (along > 8 && along < 30 && !scene.isSky({640, y})) return {640, y};
    }
    // A negative x tells the caller that nothing was found.
    return {-1, -1};
}

TEST(NightSparks, AClickedFireflysLightFliesUpAndBecomesAStar) {
    auto scene = night();
    scene->time = 1;
    const NightSimulation::Firefly* f = testing::hittableFirefly(*scene);
    ASSERT_NE(f, nullptr);
    const float2 at = testing::screenOf(*scene, f->pos);
    // Copied now because the press removes the firefly from the list, after which f must not be
    // read.
    const int id = f->id;
    const std::size_t stars = scene->stars.size();
    ASSERT_TRUE(scene->pointerDown(at));
    // The firefly is gone at the press already, not at the release.
    EXPECT_EQ(scene->population(), 13);
    EXPECT_FALSE(scene->hoveredTarget());
    ASSERT_EQ(scene->sparks.size(), 1u);
    const Spark& spark = *scene->sparks[0];
    EXPECT_TRUE(isIn<Spark::Rising>(spark));
    EXPECT_EQ(spark.warm, 1);
    EXPECT_EQ(spark.flash, 0.6f);
    EXPECT_TRUE(spark.fireflyLook);
    EXPECT_FALSE(scene->isDragging()) << "a light sent up is not held";
    // Copied because the spark is destroyed once it arrives, and the new star must sit exactly
    // here.
    const float2 to = std::get<Spark::Rising>(spark.phase).to;
    EXPECT_TRUE(scene->isLively());
    // Nothing is held, so this release must leave the rising light alone.
    scene->pointerUp(at);
    run(*scene, 2.6);
    EXPECT_TRUE(scene->sparks.empty());
    ASSERT_EQ(scene->stars.size(), stars + 1);
    EXPECT_EQ(scene->stars.back().pos, to);
    EXPECT_GT(scene->stars.back().id, id);
    EXPECT_EQ(scene->summary(), "stars=25 fireflies=13 sparks=0");
}

TEST(NightSparks, AStarPressedAndLetGoSpringsBackAndTwinklesIn) {
    auto scene = night();
    const NightSimulation::Star star = scene->stars[5];
    ASSERT_TRUE(scene->pointerDown(star.pos));
    ASSERT_TRUE(scene->isDragging());
    EXPECT_EQ(scene->hoveredTarget(), HitTarget::star(star.id));
    EXPECT_TRUE(isIn<Spark::Tethered>(*scene->dragging));
    scene->pointerUp(star.pos);
    EXPECT_FALSE(scene->isDragging());
    ASSERT_EQ(scene->sparks.size(), 1u);
    EXPECT_TRUE(isIn<Spark::Returning>(*scene->sparks[0]));
    scene->step(1.0f / 60);
    // The light never moved from its star, so a single step is enough to bring it home.
    EXPECT_TRUE(scene->sparks.empty());
    // A star that was only tethered keeps its id and its place in the list, unlike one torn free.
    const NightSimulation::Star& back = scene->stars[5];
    EXPECT_EQ(back.id, star.id);
    EXPECT_EQ(back.pull, 0);
    EXPECT_EQ(back.born, 0.55f) << "it twinkles in again";
    EXPECT_TRUE(scene->isLively());
    run(*scene, 0.4);
    // Growth stops at exactly 1; the missing 0.45 is made up within the 0.4 s just run.
    EXPECT_EQ(scene->stars[5].born, 1);
}

TEST(NightSparks, AStarTornFreeAndLetGoInTheSkySettlesAsANewStar) {
    auto scene = night();
    const NightSimulation::Star star = scene->stars[2];
    const float u = scene->size.y / 100;
    // Pulls 96 pixels towards the middle of the view, so the drop cannot run into a side margin.
    const float2 offset{star.pos.x < 640 ? 12 * u : -12 * u, 0};
    pullStar(*scene, star, offset);
    ASSERT_TRUE(scene->dragging);
    EXPECT_TRUE(isIn<Spark::Carried>(*scene->dragging));
    EXPECT_EQ(scene->stars.size(), 23u) << "the star left the sky with its light";
    const float2 drop = star.pos + offset;
    // A precondition of the test: on any spot that is not sky the release would choose another
    // phase.
    ASSERT_TRUE(scene->isSky(drop));
    scene->pointerUp(drop);
    EXPECT_TRUE(isIn<Spark::Settling>(*scene->sparks[0]));
    run(*scene, 2);
    EXPECT_TRUE(scene->sparks.empty());
    ASSERT_EQ(scene->stars.size(), 24u);
    const NightSimulation::Star& born = scene->stars.back();
    // The star may come to rest up to 4 pixels from the drop, but it keeps the brightness and tint
    // that its light carried.
    EXPECT_LT(distance(born.pos, drop), 0.5f * u);
    EXPECT_EQ(born.mag, star.mag);
    EXPECT_EQ(born.tint, star.tint);
}

TEST(NightSparks, AStarsLightDroppedOnTheMeadowBecomesAFirefly) {
    auto scene = night();
    const NightSimulation::Star star = scene->stars[0];
    const float2 drop = meadowPoint(*scene);
    ASSERT_GT(drop.x, 0);
    pullStar(*scene, star, drop - star.pos);
    ASSERT_TRUE(scene->dragging && isIn<Spark::Carried>(*scene->dragging));
    EXPECT_GT(scene->dragging->warm, 0) << "it warms as it is carried over the meadow";
    scene->pointerUp(drop);
    ASSERT_EQ(scene->sparks.size(), 1u);
    ASSERT_TRUE(isIn<Spark::Falling>(*scene->sparks[0]));
    EXPECT_TRUE(scene->sparks[0]->fireflyLook);
    // Read before running, because the spark is gone once it lands.
    const float3 target = std::get<Spark::Falling>(scene->sparks[0]->phase).ground;
    run(*scene, 0.9);
    EXPECT_TRUE(scene->sparks.empty());
    ASSERT_EQ(scene->population(), 15);
    const NightSimulation::Firefly& landed = scene->fireflies.back();
    EXPECT_LT(distance(landed.pos, target), 0.1f);
    // A landed firefly is born at the current time, whereas the first ones have -100.
    EXPECT_GT(landed.born, 0);
    EXPECT_GT(landed.flash, 0.1f);
}

TEST(NightSparks, ALightLetGoWhereNoMeadowIsInReachRisesToTheSky) {
    auto scene = night();
    const NightSimulation::Star star = scene->stars[1];
    // Just under the land line the ground lies beyond reach.
    float2 drop{640, scene->landTop(640) + 1};
    while (scene->isSky(drop)) drop.y += 1;
    ASSERT_FALSE(scene->camera.groundPoint(drop / scene->size));
    pullStar(*scene, star, drop - star.pos);
    ASSERT_TRUE(scene->dragging);
    scene->pointerUp(drop);
    const Spark& spark = *scene->sparks[0];
    ASSERT_TRUE(isIn<Spark::Rising>(spark));
    EXPECT_EQ(std::get<Spark::Rising>(spark.phase).duration, 1.4f);
    EXPECT_FALSE(spark.fireflyLook);
    // Just longer than the 1.4 s rise, so the light has arrived and the torn star is made up for:
    // 23 + 1 = 24.
    run(*scene, 1.5);
    EXPECT_TRUE(scene->sparks.empty());
    EXPECT_EQ(scene->stars.size(), 24u);
    EXPECT_EQ(scene->population(), 14);
}

TEST(NightSparks, ALightLetGoAsThePointerLeavesSettlesWhereItIs) {
    auto scene = night();
    const NightSimulation::Star star = scene->stars[2];
    const float u = scene->size.y / 100;
    const float2 drop = star.pos + float2{star.pos.x < 640 ? 12 * u : -12 * u, 0};
    pullStar(*scene, star, drop - star.pos);
    scene->pointerUp(drop);
    // The light was let go already, so a pointer leaving the view must not disturb its settling.
    scene->pointerMoved(std::nullopt);
    run(*scene, 3);
    EXPECT_TRUE(scene->sparks.empty());
    EXPECT_EQ(scene->stars.size(), 24u);
}

TEST(NightSparks, TheMeadowKeepsAtMostFortyFireflies) {
    auto scene = night();
    // The added fireflies get born values from 10 + 14 = 24 up to 10 + 39 = 49, so a clock at 50
    // puts them all in the past.
    scene->time = 50;
    const NightSimulation::Firefly model = scene->fireflies[0];
    while (scene->fireflies.size() < 40) {
        NightSimulation::Firefly f = model;
        f.id = ++scene->nextID;
        f.born = 10 + static_cast<double>(scene->fireflies.size());
        scene->fireflies.push_back(f);
    }
    scene->fireflies[3].born = -500; // the longest-standing
    const int eldest = scene->fireflies[3].id;
    auto spark = std::make_shared<Spark>();
    // At 0.99 the fall is all but over, so the one step below lands it in a full meadow.
    spark->phase = Spark::Falling{model.pos + float3{0.3f, 0, 0}, {600, 300}, 0.99f};
    scene->sparks.push_back(spark);
    scene->step(0.05f);
    // One lands and one leaves, so the count holds at 40.
    EXPECT_EQ(scene->population(), 40);
    for (const auto& f : scene->fireflies) EXPECT_NE(f.id, eldest);
    ASSERT_EQ(scene->sparks.size(), 1u) << "the eldest went up as a light";
    EXPECT_TRUE(isIn<Spark::Rising>(*scene->sparks[0]));
    EXPECT_EQ(std::get<Spark::Rising>(scene->sparks[0]->phase).t, 0) << "a light added in the pass moves next step";

    // An eldest out of view is removed without a light.
    scene->sparks.clear();
    // Older than the -100 of the first fireflies, so this one is the next to go.
    scene->fireflies[0].born = -900;
    scene->fireflies[0].pos = scene->camera.position + float3{0, 0, 5}; // behind the camera
    spark = std::make_shared<Spark>();
    spark->phase = Spark::Falling{model.pos + float3{-0.3f, 0, 0}, {600, 300}, 0.99f};
    scene->sparks.push_back(spark);
    scene->step(0.05f);
    EXPECT_EQ(scene->population(), 40);
    EXPECT_TRUE(scene->sparks.empty());
}

TEST(NightSparks, APressWhileALightIsStillHeldLetsThatLightGoFirst) {
    auto scene = night();
    const NightSimulation::Star first = scene->stars[0];
    const NightSimulation::Star second = scene->stars[1];
    ASSERT_TRUE(scene->pointerDown(first.pos));
    // The release of the first press never arrives.
    ASSERT_TRUE(scene->pointerDown(second.pos));
    ASSERT_EQ(scene->sparks.size(), 2u);
    // The first light barely moved, so it goes back to its star as if released there.
    EXPECT_TRUE(isIn<Spark::Returning>(*scene->sparks[0]));
    // Compares pointers: the held light is the very object in the list, not a copy.
    EXPECT_EQ(scene->dragging, scene->sparks[1]);
    scene->pointerUp(second.pos);
    run(*scene, 0.5);
    EXPECT_TRUE(scene->sparks.empty());
    EXPECT_EQ(scene->stars.size(), 24u);
}

TEST(NightSparks, APressOnNothingIsNotTaken) {
    auto scene = night();
    // The corner lies within the sky margins, so no star grows there.
    EXPECT_FALSE(scene->pointerDown({5, 5}));
    EXPECT_TRUE(scene->sparks.empty());
    scene->pointerUp({5, 5});
    EXPECT_FALSE(scene->isDragging());
}

} // namespace
} // namespace fernlow::scene
