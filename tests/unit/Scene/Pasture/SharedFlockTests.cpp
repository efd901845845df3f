/*
 * Checks that scenes joined to the same room show the same flock, sky and members, and follow the
 * room as it changes. A snapshot hands the room to a scene; the next step lays out routes and
 * clouds from the room's generation, applies its recorded changes and then places sheep by shared
 * time. Later changes arrive in two ways: edits to the room's state, picked up by a step, and
 * short-lived pulses, replayed by prepareShared. The room's clock and the scene have to be
 * advanced together, which run does, or shared time stands still while the scene moves on.
 */
#include "unit/Scene/PointerSupport.h"

#include "Records/MemberPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;
using Mood = circle::CircleMember::Mood;
using Pulse = circle::FlockRoom::Pulse;

constexpr double roomNow = 1.7e9;
// The high half keeps this key apart from the flock's own small indices: it ends in 7 but does not
// name sheep 7.
constexpr std::uint64_t placedKey = (1ull << 32) + 7;

// One change of each sort: sheep 5 gets a mood, sheep 9 is removed, and an extra sheep is placed
// at (1.5, -20).
circle::FlockState sharedState() {
    circle::FlockState state;
    state.generation = 0x5EED01;
    state.changes[5] = {(2ull << 32) + 7, Mood::tired, false, std::nullopt};
    state.changes[9] = {(2ull << 32) + 8, std::nullopt, true, std::nullopt};
    state.changes[placedKey] = {placedKey, std::nullopt, false, float2{1.5f, -20}};
    return state;
}

// A null room gives a circle with the same two members but no shared flock, which the test for
// leaving relies on.
circle::CircleSnapshot snapshotWith(const std::shared_ptr<circle::FlockRoom>& room, double now) {
    circle::CircleSnapshot snapshot;
    snapshot.me = "daisy";
    snapshot.members = {member("daisy", now), member("iris", now)};
    snapshot.flock = room;
    return snapshot;
}

// Finds a sheep by its key in the room, as local ids differ from scene to scene. Returns null when
// the scene has no such sheep, for instance one that was removed.
std::shared_ptr<Sheep> routed(const Simulation& scene, std::uint64_t key) {
    for (const std::shared_ptr<Sheep>& s : scene.flock().sheep()) {
        if (s->route && s->route->id == key) {
            return s;
        }
    }
    return nullptr;
}

// Steps a scene and its room's clock together.
void run(Simulation& scene, TestRoom& room, int steps) {
    for (int i = 0; i < steps; ++i) {
        // The clock goes first, so that the step already sees the new room time.
        room.clock.advance(dt);
        scene.step(dt);
    }
}

// Starts each test one step after joining: the snapshot only hands over the room, and the step
// lays out the flock. The sheep are then still dropping in, so tests that need them on the ground
// run more steps first.
class SharedFlock : public ::testing::Test {
protected:
    SharedFlock() : scene(wide, Theme::golden(), 11), room(roomNow, "room", &state) {
        scene.applyCircle(snapshotWith(room.room, roomNow));
        scene.step(dt);
    }

    ScopedMotion motion;
    // Must stay declared before the room, whose constructor is given its address.
    circle::FlockState state = sharedState();
    Simulation scene;
    TestRoom room;
};

// Two machines, two screens of different shapes, scenes made at different times: the same room state lays out the
// same flock and sky, and every shared sheep stands at the same place at the same shared time.
TEST(SharedFlockAgreement, TwoScreensShowTheSameFlockBitForBit) {
    ScopedMotion motion;
    const circle::FlockState state = sharedState();
    Simulation early(wide, Theme::golden(), 3);
    // Puts the first scene's own time and random sequence out of line with the second's, so that
    // anything not taken from the room would show up as a difference.
    for (int i = 0; i < 97; ++i) {
        early.step(dt);
    }
    Simulation late({1280, 1024}, Theme::golden(), 99);
    TestRoom here(roomNow, "room", &state);
    TestRoom there(roomNow, "room", &state);
    early.applyCircle(snapshotWith(here.room, roomNow));
    late.applyCircle(snapshotWith(there.room, roomNow));
    run(early, here, 1);
    run(late, there, 1);

    // The narrower screen gets fewer routes, but they are the first 17 of the same 24. This is why
    // the loops run over the later scene's list.
    ASSERT_EQ(early.members().routes().size(), 24u);
    ASSERT_EQ(late.members().routes().size(), 17u);
    for (std::size_t i = 0; i < late.members().routes().size(); ++i) {
        EXPECT_EQ(early.members().routes()[i], late.members().routes()[i]) << i;
    }
    EXPECT_EQ(early.sky().skyOffsets(), late.sky().skyOffsets());
    // Unlike the flock, the sky has the same number of clouds on both screens.
    ASSERT_EQ(early.sky().clouds().size(), 16u);
    ASSERT_EQ(late.sky().clouds().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(early.sky().clouds()[i].puffs, late.sky().clouds()[i].puffs) << i;
        EXPECT_EQ(early.sky().clouds()[i].seed, late.sky().clouds()[i].seed) << i;
    }

    // Long enough for every sheep to have dropped in and walked a while on both screens.
    run(early, here, 150);
    run(late, there, 150);
    EXPECT_EQ(early.members().sharedTime(), late.members().sharedTime());
    int compared = 0;
    for (const FlockPath& path : late.members().routes()) {
        const auto a = routed(early, path.id);
        const auto b = routed(late, path.id);
        // A removed sheep keeps its route in the list, so that the index of a route stays equal to
        // its id; there is just no sheep for it.
        if (path.id == 9) {
            EXPECT_FALSE(a); // sent away before this screen ever showed it
            EXPECT_FALSE(b);
            continue;
        }
        ASSERT_TRUE(a && b) << path.id;
        EXPECT_FALSE(a->dropAt || b->dropAt) << path.id;
        // Compared exactly and not within a tolerance: both scenes must do the same arithmetic on
        // the same shared time.
        EXPECT_EQ(a->pos, b->pos) << path.id;
        EXPECT_EQ(a->heading, b->heading) << path.id;
        EXPECT_EQ(a->mood, b->mood) << path.id;
        ++compared;
    }
    // 17 routes less the removed sheep 9. The count guards against a loop that skips more than it
    // should.
    EXPECT_EQ(compared, 16);
    EXPECT_EQ(routed(early, 5)->mood, Mood::tired);
    // A tired sheep does not wander, so it is found exactly at its home.
    EXPECT_EQ(routed(early, 5)->pos, early.members().routes()[5].home);

    // The placed sheep stands in both views, and so do the members' sheep.
    const auto placedEarly = routed(early, placedKey);
    const auto placedLate = routed(late, placedKey);
    ASSERT_TRUE(placedEarly && placedLate);
    EXPECT_EQ(*placedEarly->route, *placedLate->route);
    EXPECT_EQ(placedEarly->pos, placedLate->pos);
    for (const char* id : {"daisy", "iris"}) {
        ASSERT_TRUE(early.player(id) && late.player(id)) << id;
        EXPECT_EQ(early.player(id)->pos, late.player(id)->pos) << id;
    }
}

TEST_F(SharedFlock, TheFirstStepRainsTheFlockAndTheSky) {
    EXPECT_EQ(scene.members().flockGeneration(), state.generation);
    EXPECT_EQ(scene.sky().skyOffsets().size(), 16u);
    EXPECT_EQ(scene.sky().clouds().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        // Each cloud keeps to the middle of its own slot of 32.5 units: the first lies between
        // 5.85 and 26.65, the second between 38.35 and 59.15. So offsets rise with the index and
        // neighbours stay at least 11.7 apart.
        EXPECT_GE(scene.sky().skyOffsets()[i], 32.5f * (static_cast<float>(i) + 0.18f));
        EXPECT_LT(scene.sky().skyOffsets()[i], 32.5f * (static_cast<float>(i) + 0.82f));
    }
    // Only the room's sheep and the members' are left, all dropping in, and none before the room had 1.5 s.
    for (const std::shared_ptr<Sheep>& s : scene.flock().sheep()) {
        EXPECT_TRUE(s->route || s->member);
        ASSERT_TRUE(s->dropAt);
        EXPECT_GE(*s->dropAt, scene.members().landAfter());
    }
    EXPECT_FALSE(routed(scene, 9));
    EXPECT_TRUE(routed(scene, placedKey));
    // The scene has noted how far it has read the room's changes and pulses, so that later steps
    // handle just what is new.
    EXPECT_EQ(scene.members().rosterRevision(), room.room->revision());
    EXPECT_EQ(scene.members().lastPulse(), room.room->serial());
    // The scene's own random sequence was left where it was by the sky.
    Simulation twin(wide, Theme::golden(), 11);
    twin.applyCircle(snapshotWith(room.room, roomNow));
    EXPECT_EQ(twin.rng.state, scene.rng.state);
}

TEST_F(SharedFlock, NothingIsHitWhileTheRoomSettles) {
    EXPECT_TRUE(scene.members().waitingForFlock());
    const auto s = routed(scene, 0);
    ASSERT_TRUE(s);
    run(scene, room, 60);
    EXPECT_FALSE(scene.members().waitingForFlock());
    // The wait is over by now, but the sheep itself needs more time to land before it can be hit.
    run(scene, room, 60);
    const auto spot = scene.screenSpot(*s);
    ASSERT_TRUE(spot);
    const float2 body{spot->feet.x, spot->feet.y - 0.45f * spot->ppm};
    EXPECT_EQ(scene.hitTest(body), HitTarget::sheep(s->id));

    // The room going to sleep makes arrivals wait again.
    room.room->sleep();
    // One step is enough to notice the sleeping room, and the wait then ends by itself after some
    // more steps.
    run(scene, room, 1);
    EXPECT_TRUE(scene.members().waitingForFlock());
    EXPECT_FALSE(scene.hitTest(body));
    EXPECT_FALSE(scene.pointerDown(body));
    run(scene, room, 45);
    EXPECT_FALSE(scene.members().waitingForFlock());
}

TEST_F(SharedFlock, ChangesToTheRoomReachTheSheep) {
    run(scene, room, 90);
    const std::size_t before = scene.flock().sheep().size();
    // A sheep placed where a piece landed appears in place with a bounce.
    const std::optional<std::uint64_t> key = room.room->add({-2, -18});
    ASSERT_TRUE(key);
    run(scene, room, 1);
    ASSERT_EQ(scene.flock().sheep().size(), before + 1);
    const auto placed = routed(scene, *key);
    ASSERT_TRUE(placed);
    // It skips the drop from above, and its spawn is still growing towards 1.
    EXPECT_FALSE(placed->dropAt);
    EXPECT_LT(placed->spawn, 1);

    // A mood given elsewhere is shown; a sheep sent away leaves upwards.
    const auto flock = routed(scene, 4);
    ASSERT_TRUE(flock);
    room.room->edit(4, Mood::happy, false);
    run(scene, room, 1);
    EXPECT_EQ(flock->mood, Mood::happy);
    room.room->edit(4, std::nullopt, true);
    // The menu is opened on the sheep about to leave, because its removal has to close the menu as
    // well.
    scene.menu().open(flock);
    run(scene, room, 1);
    EXPECT_TRUE(flock->popping);
    EXPECT_TRUE(flock->ascending);
    EXPECT_FALSE(scene.menu().sheep());
}

TEST_F(SharedFlock, PulsesReplayOnceWhileFresh) {
    run(scene, room, 90);
    const auto three = routed(scene, 3);
    const auto iris = scene.player("iris");
    ASSERT_TRUE(three && iris);
    three->hop = 0;
    three->hopVel = 0;
    // The last argument tells how to read the key of a hop: 0 means a sheep of the flock by index,
    // 1 a member by the hash of the name.
    room.room->pulse(Pulse::Kind::hop, 3, 0);
    iris->hop = 0;
    iris->hopVel = 0;
    room.room->pulse(Pulse::Kind::hop, circle::MemberPath::hash("iris", 7), 1);
    // Called directly and not through a step, which would also move the sheep on and change the
    // hop's speed before it is checked.
    scene.prepareShared(*room.room);
    EXPECT_EQ(three->hopVel, 1.1f);
    EXPECT_EQ(iris->hopVel, 1.1f);
    // Replayed once only.
    three->hopVel = 0;
    scene.prepareShared(*room.room);
    EXPECT_EQ(three->hopVel, 0);

    // A pluck shrinks the puff as a pull here would, and the cloud shudders.
    Cloud& cloud = scene.sky().clouds()[2];
    const CloudPuff puff = cloud.puffs[1];
    const std::vector<CloudPuff> before = cloud.puffs;
    room.room->pulse(Pulse::Kind::pluck, 2, 1);
    // These two name puff 99 and cloud 40 of only 16, and must change nothing. If either got
    // through to cloud 2, its shudder would be added twice and the speeds below would not match.
    room.room->pulse(Pulse::Kind::pluck, 2, 99);
    room.room->pulse(Pulse::Kind::pluck, 40, 0);
    scene.prepareShared(*room.room);
    // The piece is sized as for a local pull, and the puff loses 0.8 of the piece's squared
    // radius. A puff of 6 gives a piece of 3.6 and shrinks to the root of 36 - 10.368, about 5.06.
    // The inner maximum keeps the root from a negative number for small puffs, and 1.6 is the
    // smallest size left.
    const float f = clamp(0.6f * puff.radius, 2.7f, 4);
    EXPECT_EQ(cloud.puffs[1].target, std::max(std::sqrt(std::max(puff.radius * puff.radius - 0.8f * f * f, 0.0f)), 1.6f));
    for (std::size_t j = 0; j < cloud.puffs.size(); ++j) {
        EXPECT_EQ(cloud.puffs[j].vel, before[j].vel + 3 * std::sin(cloud.seed + static_cast<float>(j))) << j;
    }

    // A stale pulse is skipped.
    three->hopVel = 0;
    room.room->pulse(Pulse::Kind::hop, 3, 0);
    // The pulse is new to the scene but 2.5 seconds old, so age alone must stop it.
    room.clock.advance(2.5);
    scene.prepareShared(*room.room);
    EXPECT_EQ(three->hopVel, 0);
}

TEST_F(SharedFlock, CastsOfOthersFallHereButNotOurOwnEcho) {
    run(scene, room, 90);
    scene.sky().blobs().clear();
    const circle::FlockRoom::Cast theirs{circle::Uuid::random(), {0.5f, -16}, {0.1f, 0.2f}, 3, 1};
    room.room->pulse(Pulse::Kind::cast, 1, 2, theirs);
    circle::FlockRoom::Cast ours = theirs;
    ours.id = circle::Uuid::random();
    // Marks this cast as the scene's own, as letting go of a piece here would do.
    scene.members().setLastCast(ours.id);
    room.room->pulse(Pulse::Kind::cast, 1, 2, ours);
    circle::FlockRoom::Cast wild = theirs;
    wild.id = circle::Uuid::random();
    // Too large for a piece, as a pull yields 4 at most, so this cast is dropped. Of the three
    // casts one is left.
    wild.radius = 9;
    room.room->pulse(Pulse::Kind::cast, 1, 2, wild);
    scene.prepareShared(*room.room);
    ASSERT_EQ(scene.sky().blobs().size(), 1u);
    const Blob& piece = *scene.sky().blobs()[0];
    EXPECT_TRUE(piece.mirrored);
    EXPECT_TRUE(piece.detached);
    EXPECT_EQ(piece.cloud, scene.sky().clouds()[1].id);
    // The shared position is in screen heights, with x counted from the middle of the screen: 0.1
    // and 0.2 land at (1068, 216).
    EXPECT_EQ(piece.pos, (float2{960 + 0.1f * 1080, 0.2f * 1080}));
    ASSERT_TRUE(piece.phase.is<Blob::Phase::Falling>());
    EXPECT_EQ(piece.phase.as<Blob::Phase::Falling>()->ground, Terrain::point(0.5f, -16));

    // A room flooding casts gets only so many pieces on screen at once.
    for (int i = 0; i < 30; ++i) {
        circle::FlockRoom::Cast another = theirs;
        another.id = circle::Uuid::random();
        room.room->pulse(Pulse::Kind::cast, 1, 2, another);
        scene.prepareShared(*room.room);
    }
    // One piece was there already and 30 more were cast, but the list stops at 16.
    EXPECT_EQ(scene.sky().blobs().size(), 16u);
}

TEST_F(SharedFlock, ANewGenerationLaysAFreshFlock) {
    run(scene, room, 90);
    // A copy, since the reset replaces the routes.
    const std::vector<FlockPath> old = scene.members().routes();
    room.room->reset();
    run(scene, room, 1);
    EXPECT_EQ(scene.members().flockGeneration(), room.room->state().generation);
    EXPECT_NE(scene.members().routes()[1].home, old[1].home);
    EXPECT_FALSE(routed(scene, placedKey));
    EXPECT_TRUE(routed(scene, 9)); // the old generation's removal is forgotten
}

TEST_F(SharedFlock, LeavingTheRoomBringsTheMeadowBack) {
    run(scene, room, 10);
    circle::CircleSnapshot plain = snapshotWith(nullptr, roomNow);
    scene.applyCircle(plain);
    EXPECT_FALSE(scene.members().waitingForFlock());
    EXPECT_TRUE(scene.members().routes().empty());
    EXPECT_TRUE(scene.sky().skyOffsets().empty());
    EXPECT_FALSE(scene.members().flockGeneration());
    // -1 stands for nothing read yet, so a room joined later is read from its start.
    EXPECT_EQ(scene.members().rosterRevision(), -1);
    EXPECT_EQ(scene.members().arrivalsSeen(), -1);
    EXPECT_GE(scene.sky().clouds().size(), 3u);
    EXPECT_TRUE(std::ranges::none_of(scene.flock().sheep(), [](const auto& s) { return s->route.has_value(); }));
    EXPECT_TRUE(scene.player("iris"));
}

TEST_F(SharedFlock, MembersWalkFromTheirLastSpotToTheNext) {
    const circle::CircleMember iris = member("iris", roomNow);
    const double t = roomNow + 500;
    scene.members().setSharedTime(t);
    const auto index = circle::MemberPath::index("iris", circle::CircleMember::Presence::active, t);
    const float2 goal = circle::MemberPath::spot("iris", circle::CircleMember::Presence::active, index);
    const float2 previous = circle::MemberPath::spot("iris", circle::CircleMember::Presence::active, index - 1);
    // Each member's period is shifted by a share of 34 seconds drawn from the name, so that
    // members do not all set off at once. The draw must match the one in the scene, hash number
    // included.
    SplitMix64 phase(circle::MemberPath::hash("iris", 7));
    const double u = phase.unit();
    const double into = std::fmod(t + 34 * u, 34);
    const Simulation::SharedPose pose = scene.sharedMemberPose("iris", iris);
    // The share of the way covered at 0.45 units a second: 10 seconds into the period is 4.5
    // units, or half of a 9 unit leg. From 1 on the member has arrived. The lower bound avoids
    // dividing by zero when both spots are the same.
    const float q = static_cast<float>(into * 0.45) / std::max(length(goal - previous), 0.001f);
    if (q < 1) {
        EXPECT_TRUE(pose.walking);
        EXPECT_EQ(pose.position, previous + (goal - previous) * q);
    } else {
        EXPECT_FALSE(pose.walking);
        EXPECT_EQ(pose.position, goal);
        EXPECT_EQ(pose.direction, (float2{std::cos(2.5615926f), std::sin(2.5615926f)}));
    }
    // At the start of the next period it sets off from this spot.
    scene.members().setSharedTime(t - into + 34 + 0.001);
    const Simulation::SharedPose next = scene.sharedMemberPose("iris", iris);
    EXPECT_TRUE(next.walking);
    EXPECT_NEAR(length(next.position - goal), 0, 0.01f);
}

TEST_F(SharedFlock, WalkingToASharedPose) {
    const auto s = routed(scene, 1);
    ASSERT_TRUE(s);
    // After a jump of the shared clock the sheep is put on its pose at once.
    scene.members().setLastSharedTime(std::nullopt);
    scene.walkShared(*s, {3, -20}, {0, 1}, false, dt);
    EXPECT_EQ(s->pos, (float2{3, -20}));
    EXPECT_EQ(s->mode, Sheep::Mode::grazing);
    // Otherwise it walks there at 2.4 m/s at most, turning at 4 rad/s at most.
    scene.members().setLastSharedTime(scene.members().sharedTime());
    s->heading = 0;
    const float phase = s->walkPhase;
    scene.walkShared(*s, {3, -10}, {0, 1}, false, 0.05f);
    // 2.4 m/s for 0.05 s is 0.12 m, and 4 rad/s for the same time is a turn of 0.2, although the
    // goal is 10 m off and a quarter turn away.
    EXPECT_NEAR(s->pos.y, -20 + 0.12f, 1e-5f);
    EXPECT_NEAR(s->heading, 0.2f, 1e-6f);
    // The pose itself is at rest, but the sheep counts as walking while it is catching up. It gets
    // no target of its own, which would compete with the shared pose.
    EXPECT_EQ(s->mode, Sheep::Mode::walking);
    EXPECT_FALSE(s->target);
    EXPECT_GT(s->walkPhase, phase);
}

} // namespace
} // namespace fernlow::scene
