/*
 * Checks the geometry and timing of two sheep walking up to each other. A Nuzzle is built from two
 * stances, which fix its side, goals, bends and headings; progress then turns elapsed time into a
 * fraction along each Path, and releaseAt says how long after settling the sheep part. Walking
 * pace depends on the reduced-motion setting, so cases that build a Nuzzle hold a ScopedMotion
 * first.
 */
#include "Scene/Play/Nuzzle.h"

#include "unit/Scene/PointerSupport.h"
#include "Scene/Sheep/Sheep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace fernlow::scene {
namespace {

using pointer_tests::ScopedMotion;

// A grown sheep as the nuzzle's layout reads it.
Nuzzle::Stance grown(int id, float2 pos, float heading = 0) {
    // A real Sheep is built only so that sizeFactor() supplies the scale; at these arguments the
    // layouts below work out with a size of 1.
    const Sheep sheep(id, pos, heading, 0.5f, 3, 0, false);
    return {sheep.pos, sheep.heading, sheep.sizeFactor()};
}

TEST(NuzzleEasing, ShortestTurnAndEase) {
    const float pi = std::numbers::pi_v<float>;
    // Three quarters of a turn one way is a quarter the other way: 3π/2 - 2π = -π/2.
    EXPECT_NEAR(shortestTurn(3 * pi / 2), -pi / 2, 1e-6f);
    EXPECT_NEAR(shortestTurn(-3 * pi / 2), pi / 2, 1e-6f);
    EXPECT_NEAR(shortestTurn(0.25f), 0.25f, 1e-7f);
    // Before the start the result is held at 0 and after the end at 1.
    EXPECT_EQ(nuzzleEase(1, 2, 0.5f), 0);
    EXPECT_EQ(nuzzleEase(1, 2, 1.5f), 0.5f);
    EXPECT_EQ(nuzzleEase(1, 2, 3), 1);
}

TEST(Nuzzle, CheekLayoutFromTwoGrownSheep) {
    ScopedMotion motion;
    const Nuzzle::Stance a = grown(1, {0, -14});
    const Nuzzle::Stance b = grown(2, {2, -14});
    const Nuzzle n(a, b, "a", "b", Nuzzle::Style::cheek, false, 1, 10, std::nullopt);
    // Side is 1 when the first sheep has the smaller x. Its goal is then 0.92 to that side of the
    // second: 2 - 0.92 = 1.08.
    EXPECT_EQ(n.side, 1);
    // Beside the second sheep on the first one's side, a little behind; the second stays and turns towards it.
    EXPECT_FLOAT_EQ(n.first.goal.x, 1.08f);
    EXPECT_FLOAT_EQ(n.first.goal.y, -13.964f);
    EXPECT_EQ(n.second.goal, b.pos);
    // The way to the goal is (1.08, 0.036), and the bend takes each part from the other axis,
    // giving about (-0.012, 0.049), a slight bow.
    EXPECT_NEAR(n.first.bend.x, -0.33f * 0.036f, 1e-6f);
    EXPECT_NEAR(n.first.bend.y, 0.045f * 1.08f, 1e-6f);
    EXPECT_FLOAT_EQ(n.first.finalHeading, 0.09f);
    EXPECT_FLOAT_EQ(n.second.finalHeading, std::numbers::pi_v<float> / 2 + 0.12f);
    EXPECT_FLOAT_EQ(n.first.retire, -0.29f);
    EXPECT_EQ(n.second.retire, 0);
    // Worked by hand: the first sheep turns 0.2197 rad towards its path, walks 1.0806 size-lengths at 1.4335.
    EXPECT_NEAR(n.lead, 0.19734f, 2e-5f);
    // 1.0806 / 1.4335 = 0.754, plus 0.28 s because speeding up and slowing down each cost half of
    // a 0.28 s ramp.
    EXPECT_NEAR(n.travelTime, 1.03384f, 2e-5f);
    EXPECT_FLOAT_EQ(n.settle, n.lead + n.travelTime + 0.07f);
    EXPECT_EQ(n.start, 10);
}

TEST(Nuzzle, ForeheadMeetsAtTheCentreFacingEachOther) {
    ScopedMotion motion;
    const Nuzzle::Stance a = grown(1, {2, -14});
    const Nuzzle::Stance b = grown(2, {0, -15});
    const Nuzzle n(a, b, "a", "b", Nuzzle::Style::forehead, false, 1, 0, float2{1, -16});
    // The first sheep is on the right here, so the side flips and its goal lies at the centre plus
    // 0.595.
    EXPECT_EQ(n.side, -1);
    EXPECT_FLOAT_EQ(n.first.goal.x, 1 + 0.595f);
    EXPECT_FLOAT_EQ(n.second.goal.x, 1 - 0.595f);
    EXPECT_EQ(n.first.goal.y, -16);
    // This is π - 0.09, the mirror image of the other sheep's 0.09.
    EXPECT_FLOAT_EQ(n.first.finalHeading, 3.0515926f);
    EXPECT_FLOAT_EQ(n.second.finalHeading, 0.09f);
    EXPECT_FLOAT_EQ(n.first.retire, 0.15f);
    EXPECT_FLOAT_EQ(n.second.retire, -0.15f);
    EXPECT_EQ(n.releaseAt(), 1.04f);
}

TEST(Nuzzle, SideAtEqualXFollowsTheIdsAndBeatsAreClamped) {
    ScopedMotion motion;
    const Nuzzle::Stance a = grown(1, {0, -14});
    const Nuzzle::Stance b = grown(2, {0, -16});
    EXPECT_EQ(Nuzzle(a, b, "amy", "bo", Nuzzle::Style::cheek, false, 0, 0, std::nullopt).side, 1);
    // Swapping the ids flips the side, so amy stands at the smaller x whichever of the two comes
    // first.
    EXPECT_EQ(Nuzzle(a, b, "bo", "amy", Nuzzle::Style::cheek, false, 7, 0, std::nullopt).side, -1);
    EXPECT_EQ(Nuzzle(a, b, "amy", "bo", Nuzzle::Style::cheek, false, 0, 0, std::nullopt).beats, 1);
    EXPECT_EQ(Nuzzle(a, b, "amy", "bo", Nuzzle::Style::cheek, false, 7, 0, std::nullopt).beats, 3);
}

TEST(Nuzzle, ReplaysAndReducedMotionWalkAtTheirOwnPace) {
    ScopedMotion motion;
    const Nuzzle::Stance a = grown(1, {-3, -14});
    const Nuzzle::Stance b = grown(2, {3, -14});
    // From x = -3 to the goal at 2.08 is 5.08, and at 1.14 per second plus 0.28 that takes about
    // 4.74 s.
    const float walk = std::hypot(6 - 0.92f, 0.036f);
    const Nuzzle replay(a, b, "a", "b", Nuzzle::Style::cheek, true, 1, 0, std::nullopt);
    EXPECT_NEAR(replay.travelTime, walk / 1.14f + 0.28f, 1e-5f);
    motion.set(true);
    const Nuzzle still(a, b, "a", "b", Nuzzle::Style::cheek, false, 1, 0, std::nullopt);
    EXPECT_NEAR(still.travelTime, walk / 1.14f + 0.28f, 1e-5f);
    // Standing side by side already, the walk still takes its least time.
    const Nuzzle::Stance c = grown(3, {3 - 0.92f, -14 + 0.036f});
    EXPECT_FLOAT_EQ(Nuzzle(c, b, "c", "b", Nuzzle::Style::cheek, false, 1, 0, std::nullopt).travelTime, 0.29f);
}

TEST(Nuzzle, ProgressTurnsThenEasesInAndOut) {
    ScopedMotion motion;
    Nuzzle n(grown(1, {0, -14}), grown(2, {2, -14}), "a", "b", Nuzzle::Style::cheek, false, 1, 0, std::nullopt);
    // Lead and travel time are overwritten with round numbers, so the walk runs from 0.2 s to 1.2
    // s.
    n.lead = 0.2f;
    n.travelTime = 1;
    EXPECT_EQ(n.progress(0.1f), 0);
    EXPECT_EQ(n.progress(0.2f), 0);
    EXPECT_EQ(n.progress(1.2f), 1);
    EXPECT_EQ(n.progress(5), 1);
    // Easing ends of 0.28 s: a cubic start, then a constant speed.
    const float c = 1 - 0.28f;
    // Halfway up the ramp, at 0.14 s, only about 0.036 of the way is done. At half the time, the
    // next line gives 0.36 / 0.72 = 0.5.
    EXPECT_NEAR(n.progress(0.2f + 0.14f), 0.28f * 0.125f * 0.75f / c, 1e-6f);
    EXPECT_NEAR(n.progress(0.2f + 0.5f), (0.5f - 0.14f) / c, 1e-6f);
    EXPECT_NEAR(n.progress(0.2f + 0.28f), 0.14f / c, 1e-6f);
    // A short walk eases over 0.46 of its time at either end.
    n.travelTime = 0.5f;
    const float r = 0.23f;
    EXPECT_NEAR(n.progress(0.2f + r), (r / 2) / (0.5f - r), 1e-6f);
    float last = 0;
    // Runs past the end of the walk at 0.7 s, since progress must not step back at the joins
    // between ramps and steady speed.
    for (float e = 0; e <= 0.8f; e += 0.01f) {
        const float p = n.progress(e);
        EXPECT_GE(p, last - 1e-6f) << e;
        last = p;
    }
}

TEST(Nuzzle, ReleaseTimes) {
    ScopedMotion motion;
    const Nuzzle::Stance a = grown(1, {0, -14});
    const Nuzzle::Stance b = grown(2, {2, -14});
    Nuzzle cheek(a, b, "a", "b", Nuzzle::Style::cheek, false, 3, 0, std::nullopt);
    EXPECT_FLOAT_EQ(cheek.releaseAt(), 0.73f + 0.76f);
    cheek.prolongUntil = 2;
    // The later prolonged time replaces the regular 1.49.
    EXPECT_EQ(cheek.releaseAt(), 2);

    Nuzzle lean(a, b, "a", "b", Nuzzle::Style::lean, false, 1, 10, std::nullopt);
    // A lean has no end of its own and lasts until release is called.
    EXPECT_EQ(lean.releaseAt(), std::numeric_limits<float>::infinity());
    lean.settle = 1;
    lean.release(10 + 1 + 2);
    // Release times count from settling: 13 - 10 - 1 = 2, plus 0.07.
    EXPECT_FLOAT_EQ(lean.releaseAt(), 2.07f);
    lean.release(10.5);
    // Released before it has settled, the lean still lasts its minimum of 0.58 s.
    EXPECT_FLOAT_EQ(lean.releaseAt(), 0.58f);
    // Still leaning before the release comes: the release is taken back; after it, it stays.
    lean.keepLeaning(11.2);
    EXPECT_FALSE(lean.released);
    lean.release(10.5);
    // That release falls due at 10 + 1 + 0.58 = 11.58. The call at 11.2 came before it and this
    // one comes after.
    lean.keepLeaning(11.6);
    EXPECT_TRUE(lean.released);

    lean.cancelHold();
    EXPECT_TRUE(lean.cancelled);
    // Cancelling a hold applies to a lean and leaves a cheek nuzzle running.
    cheek.cancelHold();
    EXPECT_FALSE(cheek.cancelled);
}

TEST(NuzzlePath, PositionAndFacing) {
    Nuzzle::Path path{{0, 0}, {2, 0}, {0, 0.5f}, 0.3f, 0};
    EXPECT_EQ(path.position(0), (float2{0, 0}));
    EXPECT_EQ(path.position(1), (float2{2, 0}));
    // The bend is the full offset from the straight line at the halfway point.
    EXPECT_FLOAT_EQ(path.position(0.5f).y, 0.5f);
    // Along the path at first, and at its final heading at the end.
    EXPECT_NEAR(path.facing(0, 1), std::atan2(2.0f, 2.0f), 1e-6f);
    EXPECT_NEAR(path.facing(1, 1), 0.3f, 1e-6f);
    // A path shorter than 0.52 size-lengths keeps the final heading all the way.
    const Nuzzle::Path shortPath{{0, 0}, {0.5f, 0}, {0, 0.2f}, 1.1f, 0};
    for (const float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_EQ(shortPath.facing(t, 1), 1.1f);
    }
    // At size 0.5 the limit shrinks to 0.26, so the same 0.5 path is long enough to turn along.
    EXPECT_NE(shortPath.facing(0, 0.5f), 1.1f);
}

} // namespace
} // namespace fernlow::scene
