/*
 * Drives the snow scene with presses, drags and releases and checks which object takes the pointer
 * and what becomes of it. A gesture runs pointerDown, pointerDragged, pointerUp: the press settles
 * the target, and the later calls act on what was taken. Pointer calls set goals and modes, while
 * sheep, star, tree and ball move during steps, so the tests call run between a drag and a check
 * of position. Positions passed in are view points, with y growing downwards.
 */
#include "unit/Scene/SnowScene/SnowSceneFixture.h"

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace snowtest;
using StarKind = Snow::StarState::Kind;

// A point of open snow: below the tree, clear of sheep, ball and star.
float2 emptySnow(const Snow& scene) {
    // The scan starts at 55% of the height and goes row by row, 7 points apart, with 13 points
    // between columns. It returns the first point that hits nothing, so the result is the same for
    // the same layout.
    for (float y = scene.size.y * 0.55f; y < scene.size.y * 0.99f; y += 7) {
        for (float x = 10; x < scene.size.x; x += 13) {
            if (!scene.hitTest({x, y})) return {x, y};
        }
    }
    // ASSERT macros return without a value and can't be used in a function that returns float2.
    // ADD_FAILURE records the failure and lets the function go on to return a default point.
    ADD_FAILURE() << "no empty snow";
    return {};
}

TEST(SnowScenePointer, APressOnEmptySnowTakesNothing) {
    const auto snow = makeSnow();
    const float2 p = emptySnow(*snow);
    // Odd values are planted in the press state first. A press that reset downAt or moved before
    // finding out that nothing was hit would overwrite them and be caught here.
    snow->downAt = float2{1, 2};
    snow->moved = 5;
    EXPECT_FALSE(snow->pointerDown(p));
    EXPECT_EQ(snow->downAt, (float2{1, 2}));
    EXPECT_EQ(snow->moved, 5);
    EXPECT_FALSE(snow->isDragging());
}

TEST(SnowScenePointer, EveryTargetIsFoundWhereItsRectangleSays) {
    const auto snow = makeSnow();
    const Snow::Sheep& s = *snow->sheep[0];
    const float2 middle = middleOf(*snow, s);
    EXPECT_EQ(snow->hitTest(middle), HitTarget::sheep(s.id));
    const auto box = snow->rect(HitTarget::sheep(s.id));
    ASSERT_TRUE(box);
    EXPECT_LT(box->min.x, middle.x);
    EXPECT_GT(box->max.y, middle.y);

    EXPECT_EQ(snow->hitTest(snow->starSeatScreen()), HitTarget::treeStar());
    const float2 trunk{snow->treeFootScreen.x, snow->treeFootScreen.y - 0.3f * (snow->treeFootScreen.y -
                                                                               snow->treeTopScreen.y)};
    EXPECT_EQ(snow->hitTest(trunk), HitTarget::tree());
    ASSERT_TRUE(snow->rect(HitTarget::tree()));

    const auto ball = snow->snowballScreen();
    ASSERT_TRUE(ball);
    EXPECT_EQ(snow->hitTest(ball->point), HitTarget::snowball());
    EXPECT_TRUE(snow->rect(HitTarget::snowball()));
    EXPECT_TRUE(snow->rect(HitTarget::treeStar()));

    EXPECT_FALSE(snow->rect(HitTarget::sheep(999)));
    EXPECT_FALSE(snow->rect(HitTarget::cloud(1)));
    // Once the star sits on a sheep it is no longer a target, so there is no rectangle to ask for.
    snow->star = Snow::StarState::crowning(s.id, 4);
    EXPECT_FALSE(snow->rect(HitTarget::treeStar()));
}

TEST(SnowScenePointer, AClickWakesASleeperButASmallWiggleDoesNothing) {
    struct Case {
        float travel;
        Snow::Mode after;
    };
    // A press and release without travel is a click and wakes the sheep. A travel of 7.5 points is
    // already too far for a click and still too short for a lift, so the sheep sleeps on.
    for (const Case c : {Case{0, Snow::Mode::awake}, Case{7.5f, Snow::Mode::asleep}}) {
        const auto snow = makeSnow();
        Snow::Sheep& s = *snow->sheep[0];
        const float2 p = middleOf(*snow, s);
        ASSERT_TRUE(snow->pointerDown(p));
        EXPECT_TRUE(snow->isDragging());
        EXPECT_TRUE(snow->isLively());
        snow->pointerDragged(p + float2{c.travel, 0});
        snow->pointerUp(p + float2{c.travel, 0});
        EXPECT_EQ(s.mode, c.after) << c.travel;
        EXPECT_FALSE(snow->isDragging());
    }
}

TEST(SnowScenePointer, ALiftedSheepIsCarriedFallsAndWakesWhereItLands) {
    const auto snow = makeSnow();
    Snow::Sheep& s = *snow->sheep[0];
    const float2 home = s.pos;
    const float2 p = middleOf(*snow, s);
    ASSERT_TRUE(snow->pointerDown(p));
    EXPECT_LE(s.hold.y, -0.45f);
    const std::size_t marks = snow->hollows.size();
    snow->pointerDragged(p + float2{5, -5});
    EXPECT_EQ(s.mode, Snow::Mode::asleep);
    snow->pointerDragged(p + float2{40, -10});
    EXPECT_EQ(s.mode, Snow::Mode::carried);
    // The lift leaves exactly one mark, the empty bed at the old position. The drag of (5, −5)
    // before it was too short and left none.
    ASSERT_EQ(snow->hollows.size(), marks + 1);
    EXPECT_EQ(snow->hollows.back().pos, home);
    EXPECT_EQ(snow->hollows.back().life, 40);
    EXPECT_GE(snow->powder.size(), 22u);

    // While held, the pointer does not change what is hovered.
    const auto hovered = snow->hoveredTarget();
    snow->pointerMoved(p + float2{120, -10});
    EXPECT_EQ(snow->hoveredTarget(), hovered);
    run(*snow, 0.6f);
    EXPECT_GT(distance(s.pos, home), 0.3f);
    EXPECT_GT(s.hop, 0.25f);

    snow->pointerUp(p + float2{120, -10});
    EXPECT_EQ(s.mode, Snow::Mode::falling);
    run(*snow, 0.5f);
    EXPECT_EQ(s.mode, Snow::Mode::awake);
    EXPECT_EQ(s.hop, 0);
    // The landed sheep stays awake for 2.4 to 6 seconds, so the 6.5 seconds run at the end outlast
    // even the longest time.
    EXPECT_GE(s.timer, 2.4f);
    EXPECT_LE(s.timer, 6);
    for (const auto& other : snow->sheep) {
        if (other.get() != &s) {
            EXPECT_GE(distance(other->pos, s.pos), 1.5f - 1e-3f);
        }
    }
    // With no star to watch it falls asleep again.
    run(*snow, 6.5f);
    EXPECT_EQ(s.mode, Snow::Mode::asleep);
}

TEST(SnowScenePointer, TakingTheStarWakesTheFlockAndDroppingItCrownsTheNearerSheep) {
    const auto snow = makeSnow();
    Snow::Sheep& back = *snow->sheep[0];
    Snow::Sheep& front = *snow->sheep[1];
    // Two sheep one behind the other: the front one overlaps the back one on screen.
    front.pos = back.pos + float2{0.1f, 1.2f};
    const float2 seat = snow->starSeatScreen();
    ASSERT_TRUE(snow->pointerDown(seat));
    EXPECT_EQ(snow->star.kind, StarKind::carried);
    for (const auto& s : snow->sheep) EXPECT_EQ(s->mode, Snow::Mode::awake);
    EXPECT_TRUE(snow->isLively());

    const float2 target = middleOf(*snow, back);
    snow->pointerDragged(target);
    run(*snow, 1.0f);
    EXPECT_LT(distance(snow->starPos, target), 2.0f);
    snow->pointerUp(target);
    ASSERT_EQ(snow->star.kind, StarKind::crowning);
    // Depth decides who gets the star, so the expected sheep is worked out from the projection and
    // not taken from the names front and back.
    const int nearer = snow->sheepScreen(front)->depth < snow->sheepScreen(back)->depth ? front.id : back.id;
    EXPECT_EQ(snow->star.sheep, nearer);
    EXPECT_FALSE(snow->hitTest(snow->starPos) == HitTarget::treeStar());
}

TEST(SnowScenePointer, AStarDroppedOnEmptySnowFliesBackToItsSeat) {
    const auto snow = makeSnow();
    ASSERT_TRUE(snow->pointerDown(snow->starSeatScreen()));
    const float2 away = emptySnow(*snow);
    snow->pointerDragged(away);
    run(*snow, 1.0f);
    // The star trails the pointer, so it is released at its own position. The flight takes 1.3
    // seconds, which the 1.4 below covers.
    snow->pointerUp(snow->starPos);
    ASSERT_EQ(snow->star.kind, StarKind::flying);
    run(*snow, 1.4f);
    EXPECT_EQ(snow->star.kind, StarKind::onTree);
}

TEST(SnowScenePointer, AClickPushesTheTreeAwayAndItsShapeFollowsTheSway) {
    const auto snow = makeSnow();
    const float2 foot = snow->treeFootScreen;
    const float height = foot.y - snow->treeTopScreen.y;
    const float2 leftSide{foot.x - 0.3f * snow->treeHalfWidth, foot.y - 0.3f * height};
    ASSERT_EQ(snow->hitTest(leftSide), HitTarget::tree());
    ASSERT_TRUE(snow->pointerDown(leftSide));
    snow->pointerUp(leftSide);
    // Nothing has stepped since the release, so the velocity is exactly the click's push. It is
    // positive, to the right, because the press was left of the foot.
    EXPECT_FLOAT_EQ(snow->leanVel, 0.72f);

    // Leaning well over, the old centre line near the top is no longer the tree.
    const float2 nearTop{foot.x, foot.y - 0.85f * height};
    // The click's swing is cleared so that only lean differs between the two hit tests. No step
    // runs in between, so the hit shape has to follow lean at once.
    snow->leanVel = 0;
    snow->lean = 0;
    EXPECT_EQ(snow->hitTest(nearTop), HitTarget::tree());
    snow->lean = 0.5f;
    EXPECT_NE(snow->hitTest(nearTop), HitTarget::tree());
}

TEST(SnowScenePointer, DraggingTheTreeLeansItTowardsThePointer) {
    const auto snow = makeSnow();
    const float2 foot = snow->treeFootScreen;
    const float2 grab{foot.x, foot.y - 0.4f * (foot.y - snow->treeTopScreen.y)};
    ASSERT_TRUE(snow->pointerDown(grab));
    snow->pointerDragged(grab + float2{60, 0});
    run(*snow, 1);
    EXPECT_GT(snow->lean, 0.1f);
    EXPECT_LE(snow->lean, 0.56f);
    snow->pointerUp(grab + float2{60, 0});
    EXPECT_FALSE(snow->grabX);
}

TEST(SnowScenePointer, TheBallRollsTowardsThePointerAndCoastsWhenLetGo) {
    const auto snow = makeSnow();
    const auto ball = snow->snowballScreen();
    ASSERT_TRUE(ball);
    const float2 start = snow->snowball.pos;
    ASSERT_TRUE(snow->pointerDown(ball->point));
    EXPECT_EQ(snow->snowball.phase, Snow::Snowball::Phase::rolling);
    snow->pointerDragged(ball->point + float2{-150, 20});
    run(*snow, 0.5f);
    EXPECT_GT(distance(snow->snowball.pos, start), 0.3f);
    EXPECT_GT(snow->snowball.radius, 0.12f);
    snow->pointerUp(ball->point + float2{-150, 20});
    EXPECT_EQ(snow->snowball.phase, Snow::Snowball::Phase::coasting);
    run(*snow, 4);
    // The ball rests instead of hatching, so rolling and coasting together must leave it below the
    // hatching radius of 0.27.
    EXPECT_EQ(snow->snowball.phase, Snow::Snowball::Phase::resting);
}

TEST(SnowScenePointer, TheNearerOfBallAndSheepTakesThePoint) {
    for (const float ahead : {1.0f, -1.0f}) {
        const auto snow = makeSnow();
        Snow::Sheep& s = *snow->sheep[0];
        // The ball sits a metre nearer the viewer than the sheep, or a metre farther, on the same line of sight.
        const float2 towardsViewer = normalize(float2{snow->camera.position.x, snow->camera.position.z} - s.pos);
        snow->snowball.pos = s.pos + towardsViewer * ahead;
        // At this radius the ball's middle falls on the sheep in both placements, so both could
        // claim the point and depth has to separate them.
        snow->snowball.radius = 0.45f;
        const auto ball = snow->snowballScreen();
        ASSERT_TRUE(ball);
        const float2 both = ball->point;
        ASSERT_TRUE(snow->hitTest(both));
        EXPECT_EQ(*snow->hitTest(both), ahead > 0 ? HitTarget::snowball() : HitTarget::sheep(s.id)) << ahead;
    }
}

TEST(SnowScenePointer, LeavingTheViewForgetsThePointer) {
    const auto snow = makeSnow();
    // A hover is set up first; otherwise the empty hover after leaving would prove nothing.
    snow->pointerMoved(snow->starSeatScreen());
    EXPECT_EQ(snow->hoveredTarget(), HitTarget::treeStar());
    snow->pointerMoved(std::nullopt);
    EXPECT_FALSE(snow->hoveredTarget());
    EXPECT_FALSE(snow->cursor);
}

} // namespace
} // namespace fernlow::scene
