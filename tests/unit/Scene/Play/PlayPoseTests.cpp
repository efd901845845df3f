#include "unit/Scene/Play/PlaySupport.h"

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace play_tests;

// Steps the scene for that many seconds in sub-steps of a thirtieth; `each` runs before every step.
template <typename Each> void run(Simulation& scene, double seconds, Each each) {
    const int steps = static_cast<int>(std::lround(seconds * 30));
    for (int i = 0; i < steps; ++i) {
        each();
        scene.step(dt);
    }
}
void run(Simulation& scene, double seconds) {
    run(scene, seconds, [] {});
}

class PlayPoseTest : public PlayScene {
protected:
    // amy presses my sheep; the returned event is the touch to keep moving.
    circle::PlayEvent press() {
        circle::PlayEvent down = event(Kind::down, "amy", "me");
        scene.react(down);
        return down;
    }
    // A move of the touch every fifth of a second, as a held press sends.
    void hold(circle::PlayEvent touch, double seconds, float x = 0, bool stroking = false) {
        touch.kind = Kind::move;
        touch.x = x;
        touch.stroking = stroking;
        double next = scene.time;
        run(scene, seconds, [&] {
            if (scene.time >= next) {
                scene.react(touch);
                touch.x = -touch.x;
                next = scene.time + 0.2;
            }
        });
    }
};

TEST_F(PlayPoseTest, AHeldPressLeansMySheepOnTheirsUntilTheyLetGo) {
    const circle::PlayEvent touch = press();
    hold(touch, 0.25);
    EXPECT_FALSE(me->play.encounter);
    hold(touch, 1.5);
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::lean);
    EXPECT_EQ(me->play.encounter->from, "amy");
    EXPECT_EQ(me->play.partner, "amy");
    EXPECT_FALSE(me->play.encounter->released);
    const std::shared_ptr<Nuzzle> lean = me->play.encounter;

    circle::PlayEvent letGo = touch;
    letGo.kind = Kind::rub;
    scene.react(letGo);
    ASSERT_TRUE(lean->released);
    EXPECT_FALSE(me->play.touch);
    // It lets go, steps back and then stays put, alert, for a while.
    double ended = -1;
    run(scene, 4, [&] {
        if (ended < 0 && !me->play.encounter) ended = scene.time;
    });
    ASSERT_GT(ended, 0);
    EXPECT_FALSE(amy->play.encounter);
    EXPECT_NEAR(me->play.stayUntil, ended + 1.2, 0.05);
}

TEST_F(PlayPoseTest, ATouchWhoseEventsStopIsReleased) {
    press();
    run(scene, 1.5);
    EXPECT_TRUE(me->play.touch);
    run(scene, 0.2);
    EXPECT_FALSE(me->play.touch);
}

TEST_F(PlayPoseTest, APressMerelyHeldStillNeverGoesStale) {
    ASSERT_TRUE(scene.beginPlay(*amy, middleOf(*amy)));
    run(scene, 2.2);
    EXPECT_GE(sent.size(), 10u); // the down, then a move at least every 0.22 s
    EXPECT_TRUE(amy->play.touch);
    EXPECT_EQ(amy->play.touch->force, 1);
}

TEST_F(PlayPoseTest, StrokingClosesTheEyesAndTiltsWithTheStroke) {
    float slide[2] = {};
    for (const bool reduced : {false, true}) {
        motion.set(reduced);
        circle::PlayEvent touch = press();
        touch.kind = Kind::move;
        touch.stroking = true;
        touch.x = 1;
        // A long stroke in one direction: the touch keeps arriving at the far side.
        me->play.travel = 12;
        run(scene, 0.8, [&] {
            scene.react(touch);
        });
        EXPECT_GT(me->play.eyelids, 0.95f);
        EXPECT_GT(me->play.slide, 0);
        EXPECT_LT(me->play.roll, 0);
        slide[reduced ? 1 : 0] = me->play.slide;
        circle::PlayEvent end = touch;
        end.kind = Kind::rub;
        scene.react(end);
        run(scene, 3);
        EXPECT_FALSE(me->play.busy());
    }
    EXPECT_NEAR(slide[1] / slide[0], 0.015f / 0.058f, 0.02f);
}

TEST_F(PlayPoseTest, AStrokeEndsInARestWithClosingEyes) {
    circle::PlayEvent touch = press();
    touch.kind = Kind::move;
    touch.stroking = true;
    touch.x = 0.5f;
    scene.react(touch);
    touch.x = -0.5f;
    scene.react(touch);
    EXPECT_FLOAT_EQ(me->play.travel, 1.5f); // 0 to 0.5, then to -0.5
    touch.kind = Kind::rub;
    scene.react(touch);
    EXPECT_NEAR(me->play.restUntil, scene.time + 0.065 * 1.5 + 0.32, 1e-6);
    run(scene, 0.2);
    EXPECT_GT(me->play.eyelids, 0.3f);
    run(scene, 1.5);
    EXPECT_EQ(me->play.restUntil, 0);
    EXPECT_FALSE(me->play.busy());
}

} // namespace
} // namespace fernlow::scene
