/*
 * Drives member sheep through applyCircle() with hand-made snapshots and checks how the flock
 * answers. A snapshot is compared with what the scene already knows, so many tests apply one to
 * set the start and another to bring about the change under test. friendShow(), updateMembers()
 * and updateDrop() are then called directly, which moves one behaviour on without stepping the
 * whole scene. Times are taken from the circle clock, which the fixture starts at a fixed epoch.
 */
#include "unit/Scene/PointerSupport.h"

#include "Records/MemberPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;
using Mood = circle::CircleMember::Mood;
using Presence = circle::CircleMember::Presence;

constexpr double epoch = 1.7e9;

class MemberSheep : public ::testing::Test {
protected:
    MemberSheep() : scene(wide, Theme::golden(), 4) { scene.members().setCircleEpoch(epoch); }

    circle::CircleSnapshot snapshot(std::vector<circle::CircleMember> members, std::string me = "me") {
        circle::CircleSnapshot s;
        s.me = std::move(me);
        s.members = std::move(members);
        return s;
    }

    double now() const { return scene.circleNow(); }

    // Declared before scene, so it is constructed first and destroyed after it, and spans the
    // scene's whole life.
    ScopedMotion motion;
    Simulation scene;
};

TEST_F(MemberSheep, EachMemberGetsASheepAtItsSpot) {
    const std::size_t meadow = scene.flock().sheep().size();
    scene.applyCircle(snapshot({member("me", now()), member("amy", now())}));
    ASSERT_EQ(scene.flock().sheep().size(), meadow + 2);
    const auto amy = scene.player("amy");
    ASSERT_TRUE(amy);
    const std::int64_t index = circle::MemberPath::index("amy", Presence::active, now());
    EXPECT_EQ(amy->pos, circle::MemberPath::spot("amy", Presence::active, index));
    EXPECT_EQ(amy->waypoint, index);
    // Each unit() call moves the generator on, so the three draws have to be taken in this order
    // and in separate statements. u1 sets the heading, from 0.3 up to pi - 0.3, u2 both the seed
    // and skip.remaining, and u3 the timer, from 3 to 8.
    SplitMix64 draw(circle::MemberPath::hash("amy", 5));
    const float u1 = draw.unit();
    const float u2 = draw.unit();
    const float u3 = draw.unit();
    EXPECT_EQ(amy->heading, 0.3f + 2.5415926f * u1);
    EXPECT_EQ(amy->seed, u2);
    EXPECT_EQ(amy->timer, 3 + 5 * u3);
    EXPECT_EQ(amy->skip.remaining, 1.2f + 5.6f * u2);
    EXPECT_EQ(amy->spawn, 0);
    EXPECT_EQ(amy->born, scene.time);
    EXPECT_FALSE(amy->dropAt);
    const FlowerKind flower = scene.circle.flower("amy");
    EXPECT_EQ(amy->flower, linear(flower));
    EXPECT_EQ(amy->flowerKind, static_cast<int>(flower));

    // The same snapshot again leaves every sheep where it is.
    amy->pos = {1, -15};
    // The position was changed by hand so that a snapshot which put the sheep back at its spot
    // would be noticed.
    scene.applyCircle(snapshot({member("me", now()), member("amy", now())}));
    EXPECT_EQ(scene.player("amy"), amy);
    EXPECT_EQ(amy->pos, (float2{1, -15}));
    EXPECT_EQ(scene.flock().sheep().size(), meadow + 2);

    // A member who left pops; one who comes back while it still pops gets a new sheep.
    scene.applyCircle(snapshot({member("me", now())}));
    EXPECT_TRUE(amy->popping);
    scene.applyCircle(snapshot({member("me", now()), member("amy", now())}));
    // The held pointer keeps the popping sheep alive, so a new sheep cannot turn up at the same
    // address.
    EXPECT_NE(scene.player("amy"), amy);
}

TEST_F(MemberSheep, ThePairFacesEachOtherAndThePartnerDropsInWhenBack) {
    scene.applyCircle(snapshot({member("daisy", now()), member("iris", now(), Mood::calm, Presence::away)}, "daisy"));
    const auto daisy = scene.player("daisy");
    const auto iris = scene.player("iris");
    ASSERT_TRUE(daisy && iris);
    // The two angles add up to pi, which makes the headings mirror images of each other.
    EXPECT_EQ(daisy->heading, 0.58f);
    EXPECT_EQ(iris->heading, 2.5615926f);
    EXPECT_EQ(daisy->hop, 0);
    EXPECT_EQ(iris->hop, 0);

    scene.applyCircle(snapshot({member("daisy", now()), member("iris", now())}, "daisy"));
    const float depth = dot(scene.camera.forward, Terrain::point(iris->pos.x, iris->pos.y) - scene.camera.position);
    // The height is 0.52 of the view, 561.6 points, divided by the points a metre takes up at the
    // sheep's depth, so the drop looks equally high at any distance.
    EXPECT_FLOAT_EQ(iris->hop, 0.52f * wide.y / (scene.camera.widthFractionPerMetre(depth) * wide.x));
    EXPECT_EQ(iris->hopVel, -1.5f);
    EXPECT_EQ(iris->hopsLeft, 1);
    EXPECT_EQ(iris->spawn, 1);
    EXPECT_EQ(iris->mode, Sheep::Mode::alert);
    EXPECT_EQ(daisy->hop, 0); // the user's own seat is not greeted

    // Going to sleep stops the sheep where it stands and breaks off its play.
    iris->target = float2{0, -20};
    iris->play.restUntil = 5;
    scene.applyCircle(snapshot({member("daisy", now()), member("iris", now(), Mood::calm, Presence::asleep)}, "daisy"));
    EXPECT_FALSE(iris->target);
    EXPECT_EQ(iris->hop, 0);
    EXPECT_EQ(iris->play.restUntil, 0);

    // Under reduced motion a returning partner does not drop in.
    motion.set(true);
    scene.applyCircle(snapshot({member("daisy", now()), member("iris", now())}, "daisy"));
    EXPECT_EQ(iris->hop, 0);
}

TEST_F(MemberSheep, AFriendsHappyMoodIsOwedAsSixHopsAtGrowingGaps) {
    scene.applyCircle(snapshot({member("me", now()), member("amy", now())}));
    const auto amy = scene.player("amy");
    EXPECT_FALSE(amy->owedMood);
    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::happy)}));
    EXPECT_EQ(amy->owedMood, Mood::happy);
    EXPECT_EQ(amy->expressLeft, 6);

    std::vector<double> hops;
    const float step = 0.01f;
    // At most 2000 steps of 0.01, or 20 seconds. The gaps grow by a factor of 1.45, from 4 to 5.8
    // to 8.41, so the fourth hop comes at 18.21 and a fifth would fall past the end.
    for (int i = 0; i < 2000 && amy->expressLeft > 0; ++i) {
        scene.friendShow(*amy, step);
        if (amy->hop > 0) {
            hops.push_back(i * step);
            // Nothing in this loop lands the sheep, so hop is put back by hand; otherwise the next
            // steps would count the same hop again.
            amy->hop = 0;
        }
    }
    ASSERT_GE(hops.size(), 4u);
    EXPECT_NEAR(hops[0], 0, 1e-6);
    // The tolerance is just over one step, since a hop can only be noticed on a step.
    EXPECT_NEAR(hops[1], 4, 0.011);
    EXPECT_NEAR(hops[2], 9.8, 0.011);
    EXPECT_NEAR(hops[3], 18.21, 0.011);

    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::calm)}));
    EXPECT_FALSE(amy->owedMood);
    EXPECT_EQ(amy->expressLeft, 0);
    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::happy)}));
    EXPECT_EQ(amy->expressLeft, 6);
    // A missing friend sends hearts: three at once while the gap is short.
    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::missing)}));
    // The ten replace the six hops still owed. Three hearts sent at once use up one of the ten.
    EXPECT_EQ(amy->expressLeft, 10);
    scene.friendShow(*amy, step);
    EXPECT_EQ(amy->hearts.size(), 3u);
    EXPECT_EQ(amy->expressLeft, 9);
}

TEST_F(MemberSheep, OnTheDesktopAMoodWaitsUntilTheSheepCanBeSeen) {
    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::missing)}));
    const auto amy = scene.player("amy");
    bool there = false;
    bool uncovered = false;
    // The lambdas hold references, so flipping the two flags below changes the answers without
    // setting the callbacks again.
    scene.setSomeoneThere([&] { return there; });
    scene.setDesktopShows([&](float2) { return uncovered; });
    // Nobody at the computer: nothing is shown, nothing is spent.
    EXPECT_FALSE(scene.friendShow(*amy, dt));
    EXPECT_TRUE(amy->hearts.empty());
    EXPECT_FALSE(amy->seen);
    // Someone there, but windows cover the whole meadow: no open spot is found and the mood keeps.
    there = true;
    scene.time += 0.31;
    EXPECT_FALSE(scene.friendShow(*amy, dt));
    EXPECT_TRUE(amy->hearts.empty());
    EXPECT_FALSE(amy->seeking);
    EXPECT_EQ(amy->expressLeft, 10);
    // The desktop shows again: the hearts come at the next look.
    uncovered = true;
    scene.time += 0.31;
    // The result is false even though the hearts are given, so it does not tell whether a mood was
    // shown.
    EXPECT_FALSE(scene.friendShow(*amy, dt));
    EXPECT_TRUE(amy->seen);
    EXPECT_EQ(amy->hearts.size(), 3u);
}

TEST_F(MemberSheep, TheUsersOwnSheepShowsNoMood) {
    scene.applyCircle(snapshot({member("me", now(), Mood::happy)}));
    EXPECT_FALSE(scene.player("me")->owedMood);
    EXPECT_FALSE(scene.members().shownMood().contains("me"));
}

TEST_F(MemberSheep, AMoodShowIsGivenAtOnceUnderThePointer) {
    scene.applyCircle(snapshot({member("me", now()), member("amy", now(), Mood::missing)}));
    const auto amy = scene.player("amy");
    scene.pointer().setHovered(HitTarget::sheep(amy->id));
    // The pointer has rested on the sheep for 0.6 seconds. The show then settles the whole debt
    // with one burst of three hearts, where a show without the pointer goes from 10 to 9.
    scene.pointer().setHoverSince(scene.time - 0.6);
    EXPECT_FALSE(scene.friendShow(*amy, dt));
    EXPECT_EQ(amy->hearts.size(), 3u);
    EXPECT_EQ(amy->expressLeft, 0);
    EXPECT_FALSE(amy->owedMood);
}

TEST_F(MemberSheep, ANudgePlaysOnlyWhileYoungAndOnlyOnce) {
    circle::CircleSnapshot s = snapshot({member("me", now()), member("amy", now())});
    // The two ages, 121 and 119 seconds, lie on either side of the limit. Both ids are recorded as
    // played, the stale one too.
    s.nudges = {{"old", "amy", "me", now() - 121}, {"young", "amy", "me", now() - 119}};
    scene.applyCircle(s);
    const auto amy = scene.player("amy");
    const auto me = scene.player("me");
    ASSERT_TRUE(amy->play.encounter);
    EXPECT_EQ(amy->play.encounter, me->play.encounter);
    EXPECT_EQ(amy->play.encounter->from, "amy");
    EXPECT_EQ(amy->play.encounter->style, Nuzzle::Style::cheek);
    EXPECT_TRUE(scene.members().playedNudges().contains("old"));
    EXPECT_TRUE(scene.members().playedNudges().contains("young"));

    // Ends the running nuzzle on both sides, so that an encounter after the second snapshot could
    // only be a replay.
    amy->play.interrupt();
    me->play.interrupt();
    scene.applyCircle(s);
    EXPECT_FALSE(amy->play.encounter);
}

TEST_F(MemberSheep, PlayedNudgesStayBounded) {
    for (int i = 0; i < 600; ++i) {
        circle::CircleSnapshot s = snapshot({member("me", now()), member("amy", now())});
        // At 500 seconds old these are past playing; they only fill the record of played ids,
        // which has to shed entries while keeping the newest.
        s.nudges = {{"n" + std::to_string(i), "amy", "me", now() - 500}};
        scene.applyCircle(s);
    }
    EXPECT_LE(scene.members().playedNudges().size(), 257u);
    EXPECT_TRUE(scene.members().playedNudges().contains("n599"));

    // Members coming and going leave no growing cache of their spots behind.
    for (int i = 0; i < 200; ++i) {
        scene.applyCircle(snapshot({member("me", now()), member("m" + std::to_string(i), now())}));
    }
    EXPECT_LE(scene.members().memberSpots().size(), 65u);
    EXPECT_TRUE(scene.members().memberSpots().contains("m199"));
}

TEST_F(MemberSheep, MembersWanderToTheirSpotAndJumpThereAfterASleep) {
    scene.applyCircle(snapshot({member("me", now()), member("amy", now())}));
    const auto amy = scene.player("amy");
    amy->spawn = 1;
    const std::int64_t index = circle::MemberPath::index("amy", Presence::active, now());
    const float2 goal = circle::MemberPath::spot("amy", Presence::active, index);
    amy->pos = goal + float2{2.5f, 0};
    scene.updateMembers(dt);
    EXPECT_EQ(amy->mode, Sheep::Mode::walking);
    ASSERT_TRUE(amy->target);

    // The machine slept: the shared clock jumped, and the sheep stands at its current spot at once.
    scene.members().setCircleEpoch(*scene.members().circleEpoch() + 600);
    // The circle clock has just moved on by 600 seconds while scene.time stood still, and that
    // jump makes this update place the sheep instead of walking it.
    scene.updateMembers(dt);
    const double later = scene.circleNow();
    const std::int64_t laterIndex = circle::MemberPath::index("amy", Presence::active, later);
    EXPECT_EQ(amy->pos, circle::MemberPath::spot("amy", Presence::active, laterIndex));
    EXPECT_EQ(amy->waypoint, laterIndex);
    EXPECT_EQ(amy->mode, Sheep::Mode::grazing);
    EXPECT_FALSE(amy->target);
}

TEST_F(MemberSheep, InARoomNewMembersDropInAfterItSettles) {
    TestRoom room(epoch);
    // The demo epoch is cleared so that the room's clock is the one in force.
    scene.members().setCircleEpoch(std::nullopt);
    circle::CircleSnapshot s = snapshot({member("me", epoch), member("amy", epoch)});
    s.flock = room.room;
    scene.applyCircle(s);
    const auto amy = scene.player("amy");
    ASSERT_TRUE(amy->dropAt);
    // The last term spreads the landings over up to 0.82 seconds by seed, so that members do not
    // all fall at once.
    EXPECT_DOUBLE_EQ(*amy->dropAt, 0.16 + scene.members().landAfter() + 0.82 * amy->seed);
    EXPECT_EQ(amy->spawn, 1);

    // Waiting, then falling from above the top of the view, then landing with a bounce.
    EXPECT_TRUE(scene.updateDrop(*amy, scene.time + 1));
    EXPECT_EQ(amy->hop, 0);
    const double start = scene.time;
    // The second argument is when the fall begins, and true means the sheep is still waiting or
    // falling. A start one second ahead left it waiting, a start at the present puts it at the
    // top, and one two seconds back has it landed.
    EXPECT_TRUE(scene.updateDrop(*amy, start));
    const auto spot = scene.screenSpot(*amy);
    ASSERT_TRUE(spot);
    // Lifts the feet to 0.12 of the view height, 129.6 points, above the top edge; dividing by ppm
    // turns points into metres.
    EXPECT_FLOAT_EQ(amy->hop, (0.12f * wide.y + spot->feet.y) / spot->ppm);
    EXPECT_FALSE(scene.updateDrop(*amy, start - 2));
    EXPECT_FALSE(amy->dropAt);
    EXPECT_EQ(amy->hopVel, 1.05f);
    EXPECT_EQ(amy->squash, 0.73f);

    // Under reduced motion the sheep grows in place instead.
    motion.set(true);
    scene.scheduleDrop(*amy, 0);
    EXPECT_EQ(*amy->dropAt, scene.members().landAfter());
    EXPECT_FALSE(scene.updateDrop(*amy, scene.time));
    EXPECT_EQ(amy->spawn, 0);
}

TEST_F(MemberSheep, SpotsAreWorkedOutOncePerIndex) {
    const float2 first = scene.memberSpot("amy", Presence::active, 3);
    EXPECT_EQ(first, circle::MemberPath::spot("amy", Presence::active, 3));
    // The planted value shows that the next call reads the cache. Asking for another presence with
    // the same index has to work the spot out afresh.
    scene.members().memberSpots()["amy"].spot = {9, -9};
    EXPECT_EQ(scene.memberSpot("amy", Presence::active, 3), (float2{9, -9}));
    EXPECT_EQ(scene.memberSpot("amy", Presence::away, 3), circle::MemberPath::spot("amy", Presence::away, 3));
}

} // namespace
} // namespace fernlow::scene
