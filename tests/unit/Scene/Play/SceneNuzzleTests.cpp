/*
 * Checks how two member sheep get into a shared nuzzle and out of it, and how the studio demo
 * stages its sheep. playTouch(), startNuzzle() and rendezvous() lead to one Nuzzle object that
 * both sheep point to, with each other's id as partner. The tests move the time by hand and never
 * step the scene, so they see the state right after a call. The demo tests do without the fixture,
 * because stageNuzzles() fills the circle itself.
 */
#include "unit/Scene/PointerSupport.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;

class SceneNuzzle : public ::testing::Test {
protected:
    SceneNuzzle() : scene(wide, Theme::golden(), 6) {
        scene.members().setCircleEpoch(1.7e9);
        circle::CircleSnapshot snapshot;
        snapshot.me = "me";
        snapshot.members = {member("me", 1.7e9), member("amy", 1.7e9)};
        scene.applyCircle(snapshot);
        me = scene.player("me");
        amy = scene.player("amy");
    }

    // Declared before the scene so that the motion preference is in place while the scene is built
    // and is removed only after the scene is gone.
    ScopedMotion motion;
    Simulation scene;
    std::shared_ptr<Sheep> me;
    std::shared_ptr<Sheep> amy;
};

TEST_F(SceneNuzzle, ATouchNeedsTwoMembersSheep) {
    scene.playTouch("me", "nobody", false);
    EXPECT_FALSE(me->play.encounter);
    amy->popping = true;
    scene.playTouch("me", "amy", false);
    EXPECT_FALSE(me->play.encounter);
    amy->popping = false;

    Sheep& meadow = *scene.flock().sheep().front();
    // First one partner is a plain meadow sheep, then both partners are the same sheep: neither
    // call may leave an encounter behind.
    scene.startNuzzle(meadow, *amy, Nuzzle::Style::cheek, false, 1);
    EXPECT_FALSE(amy->play.encounter);
    scene.startNuzzle(*amy, *amy, Nuzzle::Style::cheek, false, 1);
    EXPECT_FALSE(amy->play.encounter);

    scene.playTouch("me", "amy", false);
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter, amy->play.encounter);
    EXPECT_EQ(me->play.partner, "amy");
    EXPECT_EQ(amy->play.partner, "me");
    for (const auto& s : {me, amy}) {
        EXPECT_EQ(s->mode, Sheep::Mode::alert);
        EXPECT_EQ(s->timer, 2.5f);
        EXPECT_EQ(s->play.stayUntil, scene.time + 2);
    }
}

TEST_F(SceneNuzzle, ARepeatedCheekTouchAddsBeatsInsteadOfStartingAnew) {
    scene.playTouch("me", "amy", false);
    const std::shared_ptr<Nuzzle> running = me->play.encounter;
    running->settle = 1.2f;
    scene.time += 0.5;
    scene.startNuzzle(*me, *amy, Nuzzle::Style::cheek, false, 2);
    // Compared by pointer: the running nuzzle is extended in place, so the partner who shares it
    // sees the change too.
    EXPECT_EQ(me->play.encounter, running);
    EXPECT_EQ(running->beats, 2);
    EXPECT_EQ(running->prolongUntil, 0);
    EXPECT_FLOAT_EQ(running->releaseAt(), 1.11f);

    // Touched the other way round, or after it let go, a new nuzzle starts.
    scene.startNuzzle(*amy, *me, Nuzzle::Style::cheek, false, 1);
    EXPECT_NE(me->play.encounter, running);
    EXPECT_EQ(me->play.encounter->from, "amy");
}

TEST_F(SceneNuzzle, ANewPartnerLetsTheOldOneGo) {
    circle::CircleSnapshot snapshot = scene.circle;
    snapshot.members.push_back(member("bo", 1.7e9));
    scene.applyCircle(snapshot);
    const auto bo = scene.player("bo");
    scene.playTouch("me", "amy", false);
    scene.time += 0.2;
    scene.rendezvous(*me, *bo, true, false);
    EXPECT_EQ(me->play.encounter, bo->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::forehead);
    EXPECT_FALSE(amy->play.encounter);
    EXPECT_FALSE(amy->play.partner);
    // The touch had set her stay to 2 s after it. Let go 0.2 s later, she stays 0.8 s from then,
    // so the stay now ends 1.0 s after the touch: it is replaced by an earlier time.
    EXPECT_EQ(amy->play.stayUntil, scene.time + 0.8);
}

TEST(SceneNuzzleDemo, APairMeetsHalfwayBetweenThem) {
    ScopedMotion motion;
    Simulation scene(wide, Theme::golden(), 9);
    scene.stageNuzzles(SheepLook(), true);
    EXPECT_TRUE(scene.nuzzleDemo());
    EXPECT_EQ(scene.members().circleEpoch(), 1.8e9);
    EXPECT_EQ(scene.circle.me, "studio-me");
    ASSERT_EQ(scene.circle.members.size(), 2u);
    const auto me = scene.player("studio-me");
    const auto may = scene.player("studio-may");
    ASSERT_TRUE(me && may);
    int members = 0;
    for (const auto& s : scene.flock().sheep()) {
        members += s->member ? 1 : 0;
    }
    EXPECT_EQ(members, 2);
    // The offset is 0.82 * 2.25 = 1.845 to either side, so the pair's centre lies at x = 0.
    EXPECT_EQ(me->pos, (float2{-0.82f * 2.25f, -12.8f}));
    EXPECT_EQ(may->pos, (float2{0.82f * 2.25f, -12.8f}));
    EXPECT_EQ(me->framingScale, 2.25f);
    EXPECT_EQ(may->graze, 0.83f);
    EXPECT_EQ(me->graze, 0);
    ASSERT_TRUE(scene.pairPreviewCenter());
    EXPECT_EQ(*scene.pairPreviewCenter(), (me->pos + may->pos) * 0.5f);
    // May wears the pink scarf over ivory wool when there are only two.
    ASSERT_TRUE(scene.circle.members[1].outfit);
    EXPECT_EQ(scene.circle.members[1].outfit->wool, SheepLook::Wool::ivory);
    EXPECT_EQ(scene.circle.members[1].flower, static_cast<int>(FlowerKind::pinkFive));
    // The meadow sheep that stay stand well up the view.
    for (const auto& s : scene.flock().sheep()) {
        if (!s->member) {
            // On this screen the limit is 0.585 * 1080 = 631.8 points from the top.
            EXPECT_LE(scene.screenSpot(*s)->feet.y, 0.585f * wide.y);
        }
    }

    // The staged nuzzle meets at the centre.
    scene.startNuzzle(*me, *may, Nuzzle::Style::forehead, false, 1);
    // The sheep named first in the call takes the first place. Its goal is 0 - 0.595 * 2.25 =
    // -1.33875, about half a unit closer to the centre than where it was staged.
    EXPECT_FLOAT_EQ(me->play.encounter->first.goal.x, scene.pairPreviewCenter()->x - 0.595f * 2.25f);
}

TEST(SceneNuzzleDemo, ThreeStandAlertInARow) {
    ScopedMotion motion;
    Simulation scene(wide, Theme::golden(), 9);
    scene.stageNuzzles(SheepLook(), false);
    const char* ids[] = {"studio-me", "studio-may", "studio-ash"};
    // Shares of the screen width in the order of ids: may stands near 0.21 * 1920 = 403 and ash
    // near 1498, with 0.02 * 1920 = 38.4 points of tolerance.
    const float across[] = {0.5f, 0.21f, 0.78f};
    float lastX = -1;
    // Visits the sheep from left to right (may, me, ash), so that each must stand further right
    // than lastX.
    for (int i : {1, 0, 2}) {
        const auto s = scene.player(ids[i]);
        ASSERT_TRUE(s) << ids[i];
        EXPECT_EQ(s->mode, Sheep::Mode::alert);
        EXPECT_EQ(s->framingScale, 1.65f);
        const auto spot = scene.screenSpot(*s);
        ASSERT_TRUE(spot);
        EXPECT_NEAR(spot->feet.x / wide.x, across[i], 0.02f) << ids[i];
        EXPECT_GT(spot->feet.x, lastX);
        lastX = spot->feet.x;
    }
    EXPECT_FALSE(scene.pairPreviewCenter());
    EXPECT_EQ(scene.circle.members[1].outfit->wool, SheepLook::Wool::peach);
}

} // namespace
} // namespace fernlow::scene
