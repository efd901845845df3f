#include "Scene/Live/PointerTrack.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernlow::scene {
namespace {

// A step long enough to cover the whole way to the stir's goal lands on it instead of overshooting, whichever way
// the stir moves; a short step covers only its share.
TEST(PointerTrack, StirMovesItsShareOfTheWayAndNeverPastTheGoal) {
    struct Case {
        float stirBefore;
        float move; // ground units from the last point
        float dt;
        float stirAfter;
    };
    const std::vector<Case> cases = {
        {0, 9, 1, 1},             // rising, a long step: at the goal at once
        {0, 0.9f, 0.01f, 0.14f},  // rising briskly toward 1 over a short step
        {0.8f, 0, 1, 0},          // settling, a long step: at rest at once
        {0.5f, 0, 0.1f, 0.39f},   // settling slowly
        {0.2f, 0.09f, 0.1f, 0.178f} // a slow sweep lets a higher stir settle toward it
    };
    for (const Case& c : cases) {
        PointerTrack track;
        track.setLastCursorGround(float2{0, 0});
        track.setCursorStir(c.stirBefore);
        track.follow(float2{c.move, 0}, c.dt);
        EXPECT_NEAR(track.cursorStir(), c.stirAfter, 1e-5) << c.stirBefore << " " << c.move << " " << c.dt;
        EXPECT_GE(track.cursorStir(), 0);
        EXPECT_LE(track.cursorStir(), 1);
    }
}

// Coming back onto the ground after the sky starts a new sweep from where it lands: no speed, no stir from the leap,
// while the look keeps the last ground point in between.
TEST(PointerTrack, ReturningFromTheSkyIsNoLeap) {
    PointerTrack track;
    track.follow(float2{0, 0}, 0.1f);
    track.follow(std::nullopt, 0.1f);
    EXPECT_EQ(track.cursorGround(), (float2{0, 0}));
    EXPECT_FALSE(track.lastCursorGround());
    track.follow(float2{50, 0}, 0.1f);
    EXPECT_EQ(track.cursorSpeed(), 0);
    EXPECT_EQ(track.cursorStir(), 0);
    EXPECT_EQ(track.cursorGround(), (float2{50, 0}));
}

} // namespace
} // namespace fernlow::scene
