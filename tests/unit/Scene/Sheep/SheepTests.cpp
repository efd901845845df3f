/*
 * Checks a sheep and its parts without a scene: the starting values, the skip that walking
 * triggers, the lift that hop and skip give, the brushed fleece, the swinging wear and the play
 * pose. The tests write public fields directly to reach a state and then call one or two methods.
 * Those calls build on each other within a test, so their order matters, while nothing carries
 * over from one test to the next.
 */
#include "Scene/Sheep/Sheep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

TEST(Sheep, NewSheepDefaults) {
    const Sheep s(4, {1, -12}, 0.5f, 0.25f, 3, -100, false);
    EXPECT_EQ(s.id, 4);
    EXPECT_EQ(s.mode, Sheep::Mode::grazing);
    EXPECT_EQ(s.spawn, 1);
    EXPECT_EQ(s.squash, 1);
    EXPECT_EQ(s.noticed, -100);
    EXPECT_EQ(s.remindedAt, -100);
    EXPECT_EQ(s.waypoint, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(s.seen);
    EXPECT_EQ(s.wool, (float3{1, 1, 1}));
    // The first skip is due after a distance that grows with the variation: 0.25 × 5.6 + 1.2 = 2.6
    // metres for this grown sheep.
    EXPECT_FLOAT_EQ(s.skip.remaining, 0.25f * 5.6f + 1.2f);
    EXPECT_EQ(s.skip.variation, 0.25f);
    EXPECT_FALSE(s.skip.lamb);
    EXPECT_EQ(s.sizeFactor(), 1);
    EXPECT_EQ(s.wear.open, 0.25f);
    EXPECT_FALSE(s.play.busy());
    // One full turn of the walk cycle covers 0.405 m, which is about 15.5 radians per metre.
    EXPECT_FLOAT_EQ(Sheep::walkRadiansPerMetre, static_cast<float>(2 * M_PI / 0.405));
}

TEST(SheepSkip, ALambSkipsAfter38CentimetresThenWithAQuickSecondSkip) {
    Sheep lamb(1, {0, -10}, 0, 0, 1, 0, true);
    EXPECT_FLOAT_EQ(lamb.sizeFactor(), 0.62f);
    // 0.37 leaves one centimetre of the lamb's 0.38, so nothing starts. The next 0.02 passes zero
    // and starts the skip, and the phase of 0.001 marks it as running. The overshoot is dropped:
    // the distance to the echo is the full 0.13.
    lamb.skip.walk(0.37f, 5);
    EXPECT_EQ(lamb.skip.phase, 0);
    lamb.skip.walk(0.02f, 5);
    EXPECT_EQ(lamb.skip.phase, 0.001f);
    EXPECT_TRUE(lamb.skip.echo);
    EXPECT_FLOAT_EQ(lamb.skip.remaining, 0.13f);
    lamb.skip.walk(1, 5); // nothing while the skip runs
    EXPECT_FLOAT_EQ(lamb.skip.remaining, 0.13f);

    // Zeroing the phase stands for the end of the first skip. The second one uses up the echo, so
    // the wait after it is a long one again.
    lamb.skip.phase = 0;
    lamb.skip.walk(0.13f, 5);
    EXPECT_FALSE(lamb.skip.echo);
    EXPECT_GE(lamb.skip.remaining, 1.45f);
    EXPECT_LE(lamb.skip.remaining, 2.85f);
}

TEST(SheepSkip, NoSkipWithoutRoomAndGrownSheepSkipRarely) {
    Sheep sheep(1, {0, -10}, 0, 0.5f, 1, 0, false);
    // The second argument is the room ahead. Ten metres use up the distance, but 0.83 of room is
    // too little. The skip stays due, so with 0.84 it starts even on a walk of zero.
    sheep.skip.walk(10, 0.83f);
    EXPECT_EQ(sheep.skip.phase, 0);
    sheep.skip.walk(0, 0.84f);
    EXPECT_EQ(sheep.skip.phase, 0.001f);
    EXPECT_FALSE(sheep.skip.echo);
    EXPECT_FLOAT_EQ(sheep.skip.remaining, sheep.skip.variation * 8 + 7);
    // The variation moves on by the golden ratio's fraction and wraps at one: 0.5 + 0.618034 − 1 =
    // 0.118034. The distance above uses this new value, giving about 7.94.
    EXPECT_FLOAT_EQ(sheep.skip.variation, 0.118034f);
}

TEST(SheepElevation, HopOrSkipLift) {
    Sheep sheep(1, {0, -10}, 0, 0.5f, 1, 0, false);
    sheep.hop = 0.3f;
    EXPECT_EQ(sheep.elevation(), 0.3f);
    sheep.hop = 0;
    sheep.skip.phase = 0.5f;
    EXPECT_FLOAT_EQ(sheep.elevation(), 0.115f + 0.052f * 0.5f);
    // A skip at phase 0.2 is already running but has not left the ground yet, so a non-zero phase
    // does not by itself mean lift.
    sheep.skip.phase = 0.2f;
    EXPECT_EQ(sheep.elevation(), 0);
    Sheep lamb(2, {0, -10}, 0, 0, 1, 0, true);
    lamb.skip.phase = 0.5f;
    EXPECT_FLOAT_EQ(lamb.elevation(), 0.175f);
}

TEST(SleepingFleece, BrushingThroughTheWool) {
    SleepingFleece fleece;
    const float2 feet{100, 200};
    fleece.brush({90, 175}, {110, 175}, feet, 50, 0.5f, 0.6f);
    // The contact is where the stroke ends, measured from the feet in metres at 50 points each:
    // (110 − 100) / 50 = 0.2 across and (200 − 175) / 50 = 0.5 up.
    EXPECT_FLOAT_EQ(fleece.contact.x, 0.2f);
    EXPECT_FLOAT_EQ(fleece.contact.y, 0.5f);
    EXPECT_FLOAT_EQ(fleece.pull.x, 1 - std::exp(-4.0f));
    EXPECT_EQ(fleece.pull.y, 0);

    const SleepingFleece before = fleece;
    fleece.brush({0, 175}, {100, 175}, feet, 50, 0.5f, 0.6f); // two metres in one step
    EXPECT_EQ(fleece, before);
    fleece.brush({90, 60}, {110, 60}, feet, 50, 0.5f, 0.6f); // far above the fleece
    EXPECT_EQ(fleece, before);
}

TEST(SleepingFleece, AFullPullSettlesInAboutNinetyHundredths) {
    SleepingFleece fleece;
    fleece.pull = {1, 0};
    // After 88 steps some pull must be left, and the 89th has to reach exactly zero, not merely a
    // small remainder.
    for (int i = 0; i < 88; ++i) fleece.relax(0.01f);
    EXPECT_NE(fleece.pull, (float2{0, 0}));
    fleece.relax(0.01f);
    EXPECT_EQ(fleece.pull, (float2{0, 0}));
}

TEST(SleepingFleece, ApplyWritesOnlyWhileResting) {
    SleepingFleece fleece;
    fleece.contact = {0.1f, 0.4f};
    fleece.pull = {0.5f, 0};
    frame::SheepInstance instance;
    instance.state.w = 0.3f;
    frame::FrameUniforms uniforms{};
    uniforms.wind = {1, 0, 1, 0};
    // A resting weight of zero must leave the instance untouched, even though the fleece holds a
    // contact and a pull.
    fleece.apply(instance, 0, 10, {1, 1}, uniforms, false);
    EXPECT_EQ(instance.fleece, frame::float4{});

    fleece.apply(instance, 1, 10, {1, 1}, uniforms, true);
    EXPECT_EQ(instance.fleece.x, 1);
    EXPECT_EQ(instance.fleece.y, 0); // no breath in winter
    EXPECT_NE(instance.fleece.z, 0); // the wind still sways the wool
    EXPECT_EQ(instance.brush, (frame::float4{0.1f, 0.4f, 0.5f, 0}));

    fleece.apply(instance, 0.5f, 10, {1, 1}, uniforms, false);
    EXPECT_NE(instance.fleece.y, 0);
    // The pull is scaled by the resting weight: 0.5 × 0.5 = 0.25.
    EXPECT_EQ(instance.brush.z, 0.25f);
}

TEST(Wear, StepsAtMostTwentiethsAndBloomsKeepTheLonger) {
    Sheep sheep(1, {0, -10}, 0, 0.5f, 1, 0, false);
    Wear& wear = sheep.wear;
    // A long step is cut to 0.05, so the clock does not reach 0.2. Zero and NaN steps leave it
    // alone; a NaN added to the clock would stay there for good.
    wear.step(0.2f, sheep, false);
    EXPECT_FLOAT_EQ(wear.clock, 0.05f);
    wear.step(0, sheep, false);
    wear.step(std::nanf(""), sheep, false);
    EXPECT_FLOAT_EQ(wear.clock, 0.05f);

    wear.bloom(2);
    wear.bloom(1);
    EXPECT_EQ(wear.bloomLeft, 2);
    wear.step(0.05f, sheep, true);
    EXPECT_EQ(wear.openGoal, 1);
    EXPECT_GT(wear.open, 0.25f);
}

TEST(Wear, ATurnSwingsTheItemsAgainstIt) {
    Sheep sheep(1, {0, -10}, 0, 0.5f, 1, 0, false);
    // This step comes before the turn, so that the next one has an earlier heading to compare
    // with.
    sheep.wear.step(0.05f, sheep, false);
    sheep.heading = 0.2f;
    sheep.wear.step(0.05f, sheep, false);
    EXPECT_LT(sheep.wear.swingVel, 0);
    EXPECT_LE(std::fabs(sheep.wear.swing), 0.9f);
    // A whole radian per step is far more than the swing can follow, so this holds the 0.9 limit
    // under a lasting push.
    for (int i = 0; i < 50; ++i) {
        sheep.heading += 1;
        sheep.wear.step(0.05f, sheep, false);
        EXPECT_LE(std::fabs(sheep.wear.swing), 0.9f);
    }
}

TEST(PlayPose, BusyReleaseAndInterrupt) {
    PlayPose pose;
    EXPECT_FALSE(pose.busy());
    pose.press = 0.004f;
    EXPECT_FALSE(pose.busy());
    // Slide is signed, so a negative one has to count by its size. The press of 0.004 set above is
    // still too small to count.
    pose.slide = -0.002f;
    EXPECT_TRUE(pose.busy());
    pose.touch = circle::PlayEvent{};
    pose.travel = 3;
    pose.release();
    EXPECT_FALSE(pose.touch);
    EXPECT_EQ(pose.travel, 0);
    pose.restUntil = 5;
    pose.partner = "iris";
    pose.turn = PlayPose::Turn{1, 2};
    pose.nuzzle = {1, 0.5f, 0.3f, 1};
    pose.interrupt();
    EXPECT_FALSE(pose.busy());
    EXPECT_FALSE(pose.partner);
    EXPECT_FALSE(pose.turn);
    EXPECT_EQ(pose.lastTap, -100);
}

} // namespace
} // namespace fernlow::scene
