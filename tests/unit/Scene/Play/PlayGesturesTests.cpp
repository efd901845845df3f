/*
 * Drives a pointer gesture through begin(), move() and cancel() and checks the play event that
 * comes back. Time is passed in as plain seconds, so nothing waits on a clock. begin() returns the
 * down event and opens the gesture; a move() with its release flag set ends it as a tap or a rub,
 * and cancel() ends it as neither.
 */
#include "Scene/Play/PlayGestures.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

using Kind = circle::PlayEvent::Kind;

TEST(PlayGestures, APressGainsForceOnlyAfterItsDelayAndNeverPastOne) {
    struct Case {
        double held;
        float force;
    };
    // The cases fit a straight rise from 0.16 s to 1.56 s: after 0.86 s the force is (0.86 - 0.16)
    // / 1.4 = 0.5, and 9 s still gives 1.
    for (const Case c : {Case{0.1, 0}, Case{0.16, 0}, Case{0.86, 0.5f}, Case{1.56, 1}, Case{9, 1}}) {
        PlayGestures hand;
        hand.begin("me", "amy", {100, 100}, 40, 10);
        const std::optional<circle::PlayEvent> move = hand.move(std::nullopt, false, 10 + c.held, {});
        ASSERT_TRUE(hand.gesture()) << c.held;
        EXPECT_NEAR(hand.gesture()->event.force, c.force, 1e-5f) << c.held;
        // A resting pointer still reports its press, but not more often than every 0.22 s.
        EXPECT_EQ(move.has_value(), c.held >= 0.22) << c.held;
    }
}

TEST(PlayGestures, QuickTapsCarryTheirGapAndARubEndsTheSeries) {
    PlayGestures hand;
    int asked = 0;
    const PlayGestures::Receipt receipt = [&](const std::string& friendId) {
        ++asked;
        EXPECT_EQ(friendId, "amy");
        return std::optional<PastureReports::TouchReceipt>({"t1", 5000, std::nullopt});
    };
    const circle::PlayEvent down = hand.begin("me", "amy", {0, 0}, 4, 0);
    EXPECT_EQ(down.kind, Kind::down);
    EXPECT_EQ(hand.gesture()->width, 18) << "a sheep is never narrower than 18 points to the touch";
    std::optional<circle::PlayEvent> up = hand.move(std::nullopt, true, 0.1, receipt);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, Kind::tap);
    EXPECT_EQ(up->token, down.token);
    EXPECT_FALSE(up->interval);
    EXPECT_EQ(up->touch, "t1");
    // The receipt's count of 5000 is capped at 999.
    EXPECT_EQ(up->touchN, 999);

    hand.begin("me", "amy", {0, 0}, 40, 5);
    // From the release at 0.1 to this one at 5.1 is a gap of 5 s, which the interval cuts to 2.
    up = hand.move(std::nullopt, true, 5.1, {});
    ASSERT_TRUE(up && up->interval);
    EXPECT_DOUBLE_EQ(*up->interval, 2.0) << "a long gap counts as two seconds";
    EXPECT_FALSE(up->touch) << "without a receipt the tap goes without a touch";

    hand.begin("me", "amy", {0, 0}, 40, 6);
    // Half a second from press to release is too long for a tap, where 0.1 s was short enough. The
    // receipt is passed in here too, yet a rub never calls it.
    up = hand.move(std::nullopt, true, 6.5, receipt);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, Kind::rub);
    EXPECT_FALSE(hand.lastTap());
    EXPECT_EQ(asked, 1) << "only a tap asks the hub for its touch";
}

TEST(PlayGestures, ACancelAnswersOnlyAGestureInProgress) {
    PlayGestures hand;
    EXPECT_FALSE(hand.cancel());
    const circle::PlayEvent down = hand.begin("me", "amy", {0, 0}, 40, 0);
    const std::optional<circle::PlayEvent> cancel = hand.cancel();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->kind, Kind::cancel);
    EXPECT_EQ(cancel->token, down.token);
    EXPECT_FALSE(hand.isActive());
    EXPECT_FALSE(hand.move(float2{1, 1}, true, 1, {})) << "nothing to release";
}

} // namespace
} // namespace fernlow::scene
