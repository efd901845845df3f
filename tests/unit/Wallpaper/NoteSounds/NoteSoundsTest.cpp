/*
 * Checks how pen, tongue and chime calls become one pending input for the audio thread, and when
 * the output stream opens and closes. Contacts are compared with their previous sample to get a
 * speed, using the time of the test's loop. Opening and closing the device is work for the worker,
 * so a test has to call runAll() before it looks at the output.
 */
#include "Wallpaper/NoteSounds/NoteSounds.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::wallpaper {
namespace {

using testing::SoundWorld;

class NoteSoundsTest : public ::testing::Test {
protected:
    SoundWorld world;
    NoteSounds sounds{world.sounds()};
};

TEST_F(NoteSoundsTest, AFreshContactHandsOverATouchAtSpeedZero) {
    sounds.pen(NoteSounds::Point{0.5f, 0.5f});
    ASSERT_TRUE(sounds.hasStream());
    NoteSoundInput input = sounds.pendingInput();
    EXPECT_TRUE(input.touch);
    EXPECT_FALSE(input.wet);
    ASSERT_TRUE(input.speed);
    EXPECT_EQ(*input.speed, 0);
}

// The expected speed is the pressure of the second sample times the square root of distance over
// 2.2 times the clamped time, with the root capped at 1. For the 0.05 step that is 0.5 *
// sqrt(0.001 / 0.11), about 0.048; the 0.001 step gives about 0.238 and the 0.5 step about 0.034.
TEST_F(NoteSoundsTest, SpeedFollowsTravelOverClampedTime) {
    struct Case {
        double dt;
        double clamped;
    };
    // A 1 ms step counts as 2 ms, a half-second pause as 0.1 s.
    for (Case c : {Case{0.001, 0.002}, Case{0.05, 0.05}, Case{0.5, 0.1}}) {
        // A fresh object for each case, so that no earlier contact or pending speed enters the
        // next result.
        NoteSounds s(world.sounds());
        s.tongue(NoteSounds::Point{0, 0}, 1);
        world.loop.advance(c.dt);
        s.tongue(NoteSounds::Point{0.001f, 0}, 0.5f);
        float expected = 0.5f * std::min(std::sqrt(0.001f / (2.2f * static_cast<float>(c.clamped))), 1.0f);
        ASSERT_TRUE(s.pendingInput().speed);
        EXPECT_NEAR(*s.pendingInput().speed, expected, 1e-5) << c.dt;
        s.stop();
    }
}

TEST_F(NoteSoundsTest, TinyMovesAndLiftsOfTheOtherContactChangeNothing) {
    sounds.pen(NoteSounds::Point{0.5f, 0.5f});
    NoteSoundInput before = sounds.pendingInput();
    world.loop.advance(0.05);
    // Less than 0.00001 glass units: not even the time of the last sample moves.
    sounds.pen(NoteSounds::Point{0.5f + 0.000005f, 0.5f});
    EXPECT_EQ(sounds.pendingInput().speed, before.speed);
    // A lift of the tongue leaves the pen running, and so does a press at exactly the lift pressure.
    sounds.tongue(std::nullopt);
    // Pressure has to be above liftPressure to count as contact. If this call began a tongue
    // contact, it would replace the pen's pending speed.
    sounds.tongue(NoteSounds::Point{0.1f, 0.1f}, NoteSounds::liftPressure);
    EXPECT_EQ(sounds.pendingInput().speed, before.speed);
    world.loop.advance(0.05);
    sounds.pen(NoteSounds::Point{0.6f, 0.5f});
    ASSERT_TRUE(sounds.pendingInput().speed);
    EXPECT_GT(*sounds.pendingInput().speed, 0) << "the pen contact went on from its earlier sample";
    sounds.pen(std::nullopt);
    EXPECT_EQ(sounds.pendingInput().speed, 0.0f);
}

TEST_F(NoteSoundsTest, TheOutputClosesOneSecondAfterTheLastInputAndReopens) {
    sounds.arrive();
    world.worker.runAll();
    EXPECT_TRUE(world.output.running());
    std::vector<float> samples = world.output.pull(480);
    ASSERT_EQ(samples.size(), 480u);
    EXPECT_FALSE(sounds.pendingInput().arrival) << "the audio thread took the chime";

    // Together the two advances make 1.1 s without input: the stream is still there at 0.9 s and
    // gone at 1.1 s.
    world.loop.advance(0.9);
    EXPECT_TRUE(sounds.hasStream());
    world.loop.advance(0.2);
    EXPECT_FALSE(sounds.hasStream());
    world.loop.advance(NoteSounds::closeDelay);
    world.worker.runAll();
    EXPECT_FALSE(world.output.running());

    sounds.arrive();
    world.worker.runAll();
    EXPECT_TRUE(world.output.running());
    EXPECT_EQ(world.output.opened(), 2);
}

TEST_F(NoteSoundsTest, StoppedBeforeTheDeviceStartsItNeverOpens) {
    sounds.sent();
    // The worker has not run yet, so the opening is still only queued; stopping now must keep it
    // from reaching the device when the worker catches up.
    sounds.stop();
    world.loop.advance(1);
    world.worker.runAll();
    EXPECT_EQ(world.output.opened(), 0);
    EXPECT_FALSE(world.output.running());
}

TEST_F(NoteSoundsTest, DisabledSoundsTakeNoInput) {
    sounds.enabled = false;
    sounds.pen(NoteSounds::Point{0.2f, 0.2f});
    sounds.arrive();
    EXPECT_FALSE(sounds.hasStream());
}

} // namespace
} // namespace fernlow::wallpaper
