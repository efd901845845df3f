/*
 * Checks the drawing arithmetic of the welcome stage without painting anything: the pose of a
 * sheep for a given click age and time, and the position of the snowflakes. Both are computed from
 * their arguments alone, so expected values can be worked out by hand.
 */
#include "App/Welcome/WelcomePainter.h"

#include "SceneBase/SplitMix64.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::app {
namespace {

// The position is 276, 322 and the width w is 166; the numbers below derive from these.
StageSheep mine() { return StageSheep{0, QImage(), 276, 322, 166, "My sheep"}; }

TEST(WelcomePainterTest, AStillSheepStandsOnItsGroundPoint) {
    // At a moment where the breathing is at rest the picture is exactly 2.38 w by 7/9 of that.
    const double t = (2 * std::acos(-1.0) * 50 - 276) / 2.1;
    // The time is chosen so that 2.1 t + 276 is a whole number of turns, which makes the breathing
    // sine zero. An age of -1 stands for no click.
    const WelcomePainter::Pose pose = WelcomePainter::pose(mine(), -1, t);
    EXPECT_DOUBLE_EQ(pose.hop, 0);
    EXPECT_DOUBLE_EQ(pose.squash, 0);
    // The picture is 2.38 * 166 = 395.08 wide and centred on 276, so its left edge is 276 - 197.54
    // = 78.46.
    EXPECT_NEAR(pose.picture.left(), 78.46, 1e-6);
    EXPECT_NEAR(pose.picture.top(), 55.87, 0.01);
    EXPECT_NEAR(pose.picture.right(), 473.54, 1e-6);
    EXPECT_NEAR(pose.picture.bottom(), 363.15, 0.01);
    EXPECT_NEAR(pose.shadowCenter.x(), 261.06, 1e-9);
    EXPECT_NEAR(pose.shadowCenter.y(), 315.36, 1e-9);
    EXPECT_NEAR(pose.shadowSize.width(), 275.56, 1e-9);
    EXPECT_NEAR(pose.shadowSize.height(), 41.334, 1e-9);
    EXPECT_DOUBLE_EQ(pose.shadowOpacity, 1);

    // At t = 0 it breathes by its own phase.
    const WelcomePainter::Pose still = WelcomePainter::pose(mine(), -1, 0);
    // The phase is the sheep's x, 276. Its sine is about -0.444, so the height is about 0.4
    // percent below rest.
    EXPECT_NEAR(still.picture.height(), 395.08 * 7 / 9 * (1 + 0.009 * std::sin(276.0)), 1e-9);
}

TEST(WelcomePainterTest, AClickHopsOnceWithASquashAtEachEnd) {
    struct Case {
        double age, hop, squash;
    };
    const Case cases[] = {
        {-1, 0, 0}, {0, 0, 0.052 * std::sin(std::acos(-1.0) * 0.04 / 0.09)}, {0.28, 17, 0}, {0.62, 0, 0.055}, {1, 0, 0},
    };
    for (const Case& c : cases) {
        // Ages -1 and 1 lie outside the hop and give the resting pose. At 0 the squash has already
        // begun, at 0.28 the hop peaks at 17, and at 0.62 the landing squash peaks.
        const WelcomePainter::Pose pose = WelcomePainter::pose(mine(), c.age, 0);
        EXPECT_NEAR(pose.hop, c.hop, 1e-9) << c.age;
        EXPECT_NEAR(pose.squash, c.squash, 1e-9) << c.age;
    }
    const WelcomePainter::Pose top = WelcomePainter::pose(mine(), 0.28, 0);
    EXPECT_NEAR(top.shadowOpacity, 0.5, 1e-9);
    const WelcomePainter::Pose landing = WelcomePainter::pose(mine(), 0.62, 0);
    // A squash of 0.055 takes its full amount from the height and adds 0.6 of it to the width, 1 +
    // 0.033.
    EXPECT_NEAR(landing.scaleX, 1.033, 1e-9);
    EXPECT_NEAR(landing.scaleY, 0.945, 1e-9);
}

TEST(WelcomePainterTest, TheSnowfallIsTheSameOnEveryRun) {
    const auto& flakes = WelcomePainter::flakes();
    ASSERT_EQ(flakes.size(), 103u);
    scene::SplitMix64 random(17);
    // The draws must come in the order x, y, radius, as the flakes are made from one seeded
    // sequence.
    const double x = random.range(0, 560), y = random.range(0, 386), r = random.range(0.55f, 1.95f);
    EXPECT_DOUBLE_EQ(flakes[0].x, x);
    EXPECT_DOUBLE_EQ(flakes[0].y, y);
    EXPECT_DOUBLE_EQ(flakes[0].r, r);
    for (const auto& flake : flakes) {
        EXPECT_GE(flake.r, 0.55);
        EXPECT_LT(flake.r, 1.95);
        const QPointF start = WelcomePainter::flakePosition(flake, 0);
        EXPECT_DOUBLE_EQ(start.x(), flake.x + 10 * std::sin(flake.y));
        EXPECT_DOUBLE_EQ(start.y(), flake.y);
        // Falling at 17 + 9 r points a second and back in at the top.
        const QPointF later = WelcomePainter::flakePosition(flake, 100);
        EXPECT_GE(later.y(), 0);
        EXPECT_LT(later.y(), 386);
        // With r = 1 a flake falls 26 a second, 2600 in 100 seconds. That is six full heights of
        // 386 and 284 more, added to its start and wrapped again if needed.
        EXPECT_NEAR(later.y(), std::fmod(flake.y + 100 * (9 * flake.r + 17), 386.0), 1e-9);
    }
}

} // namespace
} // namespace fernlow::app
