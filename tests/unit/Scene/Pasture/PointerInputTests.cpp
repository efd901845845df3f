/*
 * Exercises the pointer handling of a scene: what lies under a point, what a press takes hold of,
 * and what a release does with it. Most tests put a known sheep or cloud into an emptied meadow,
 * ask hitTest what is under a pixel, then send pointerDown and pointerUp and read the result from
 * the flock, the sky, the pointer state or the reports. A press can leave a held sheep or a
 * dragged piece of cloud behind, and the matching pointerUp or closeMenu has to end it before the
 * next press is tried. Later tests join a circle or a shared room, where the same clicks are
 * passed on as taps, pulses and casts.
 */
#include "unit/Scene/HeardReports.h"
#include "unit/Scene/PointerSupport.h"

#include "Records/MemberPath.h"
#include "Scene/Play/PlayBus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;
using Mood = circle::CircleMember::Mood;
using Kind = HitTarget::Kind;

// Gives each test a fresh scene with a fixed seed and no sheep, so that a hit can come only from
// what the test itself puts there. The clouds are left as the scene made them until cloudOf
// replaces them.
class Pointer : public ::testing::Test {
protected:
    Pointer() : scene(wide, Theme::golden(), 8, reports) {
        scene.flock().sheep().clear();
        // The same 1.7e9 is used as the members' time in the circle test, so the epoch and the
        // members agree.
        scene.members().setCircleEpoch(1.7e9);
    }

    // Returns a shared handle to the sheep that was added, so a test can change its mood or flags
    // afterwards and the scene sees the change.
    std::shared_ptr<Sheep> put(float2 ground) {
        auto s = scene.flock().make(ground, 1.0f, 0.5f, 5.0f, -100.0, false);
        scene.flock().add(s);
        return s;
    }

    // The middle of a sheep's body on screen.
    float2 body(const Sheep& s) const {
        // Screen y grows downwards, so the body lies above the feet by 0.45 of the scale at that
        // depth: with a ppm of 100 and feet at y 700 it is at y 655. A sheep with no screen spot
        // gives (-1, -1), a point outside the screen.
        const auto spot = scene.screenSpot(s);
        return spot ? float2{spot->feet.x, spot->feet.y - 0.45f * spot->ppm} : float2{-1, -1};
    }

    // A lone cloud of one puff.
    Cloud& cloudOf(float radius) {
        // The old clouds are destroyed here, so a reference from an earlier call must not be used
        // after the next one. The centre is in pixels, but the puff's radius is in sky units of a
        // hundredth of the screen height.
        scene.sky().clouds().clear();
        scene.sky().clouds().emplace_back(++scene.flock().ids(), float2{900, 200},
                                          std::vector<CloudPuff>{{{0, 0}, radius, radius, radius, 0, 0}}, -0.3f, 0.5f, 30);
        return scene.sky().clouds().back();
    }

    ScopedMotion motion;
    // Must stay declared before the scene: members are built in declaration order, and the scene's
    // constructor is handed this pointer.
    std::shared_ptr<HeardReports> reports = std::make_shared<HeardReports>();
    Simulation scene;
};

TEST_F(Pointer, TheNearerOfTwoOverlappingSheepIsHit) {
    // The ground's y is depth, and the larger value is nearer: -20 stands in front of -20.4. The
    // two are close enough for their bodies to overlap on screen.
    const auto far = put({0, -20.4f});
    const auto near = put({0, -20});
    const float2 p = body(*near);
    EXPECT_EQ(scene.hitTest(p), HitTarget::sheep(near->id));
    // Swapping the list order must not change the answer, which shows that depth decides and not
    // the position in the list.
    std::swap(scene.flock().sheep()[0], scene.flock().sheep()[1]);
    EXPECT_EQ(scene.hitTest(p), HitTarget::sheep(near->id));
    // A sheep still dropping in, popping or tucked away is not there to hit.
    near->popping = true;
    EXPECT_EQ(scene.hitTest(p), HitTarget::sheep(far->id));
    far->dropAt = 5.0;
    // Something other than a sheep may still be under the point, so only the kind is ruled out and
    // not a hit as such.
    EXPECT_FALSE(scene.hitTest(p) && scene.hitTest(p)->kind() == Kind::sheep);
}

TEST_F(Pointer, CloudsAreHitOnTheirPuffsUnlessFaded) {
    Cloud& cloud = cloudOf(10);
    const float u = wide.y / 100;
    EXPECT_EQ(scene.hitTest({900, 200}), HitTarget::cloud(cloud.id));
    // The hit radius is a little smaller than the drawn one: with a puff of radius 10, a point 9.5
    // units from the centre hits and one at 9.7 misses.
    EXPECT_EQ(scene.hitTest({900 + 9.5f * u, 200}), HitTarget::cloud(cloud.id));
    EXPECT_FALSE(scene.hitTest({900 + 9.7f * u, 200}));
    EXPECT_FALSE(scene.hitTest({900, 200 + 0.7f * u})); // below the flat bottom
    cloud.fade = 0.6f;
    EXPECT_FALSE(scene.hitTest({900, 200}));

    const std::optional<ScreenRect> r = scene.rect(HitTarget::cloud(cloud.id));
    ASSERT_TRUE(r);
    // The rectangle uses the full radius to the left, right and top, but ends 0.6 units below the
    // centre, where the flat bottom is. That agrees with the miss at 0.7 units above.
    EXPECT_EQ(r->min, (float2{900 - 10 * u, 200 - 10 * u}));
    EXPECT_EQ(r->max, (float2{900 + 10 * u, 200 + 0.6f * u}));
    EXPECT_FALSE(scene.rect(HitTarget::cloud(cloud.id + 100)));
}

TEST_F(Pointer, NothingIsHitDuringAVisitOrWhileTheRoomSettles) {
    const auto s = put({0, -16});
    const float2 p = body(*s);
    ASSERT_EQ(scene.hitTest(p), HitTarget::sheep(s->id));
    // A visit blocks hits merely by being present, and resetting it lets the next check test the
    // wait for the flock alone.
    scene.visits.visit() = NoseVisit{};
    EXPECT_FALSE(scene.hitTest(p));
    scene.visits.visit().reset();
    scene.members().setWaitingForFlock(true);
    EXPECT_FALSE(scene.hitTest(p));
    EXPECT_FALSE(scene.pointerDown(p));
    // Unless the press lands on the sheep the pointer was already over.
    scene.pointer().setHovered(HitTarget::sheep(s->id));
    EXPECT_TRUE(scene.pointerDown(p));
    EXPECT_EQ(scene.flock().heldSheep(), s);
}

TEST_F(Pointer, APressSlippingJustOffTheHoveredSheepStillReachesIt) {
    const auto s = put({0, -16});
    scene.pointer().setHovered(HitTarget::sheep(s->id));
    const std::optional<ScreenRect> r = scene.rect(*scene.pointer().hovered());
    ASSERT_TRUE(r);
    // The miss goes first and must leave the hover in place, since the next press depends on it.
    EXPECT_FALSE(scene.pointerDown({r->max.x + 7, r->max.y}));
    // The slack is 6 pixels on each axis separately. This corner is about 8.5 pixels away from the
    // rectangle diagonally and is still accepted, while 7 pixels sideways alone is not.
    EXPECT_TRUE(scene.pointerDown({r->max.x + 6, r->max.y + 6}));
    EXPECT_EQ(scene.flock().heldSheep(), s);
}

TEST_F(Pointer, APressOnACloudPullsAPieceSizedByThePuff) {
    const struct {
        float puff;
        float piece;
    } cases[] = {{10, 4}, {3, 2.7f}, {5, 3}};
    for (const auto& c : cases) {
        // Pieces of the previous round would spoil the count of one, and a piece still being
        // dragged would make the next press fail.
        scene.sky().blobs().clear();
        scene.sky().setDragging(nullptr);
        Cloud& cloud = cloudOf(c.puff);
        ASSERT_TRUE(scene.pointerDown({905, 195}));
        ASSERT_EQ(scene.sky().blobs().size(), 1u);
        const Blob& piece = *scene.sky().blobs()[0];
        EXPECT_FLOAT_EQ(piece.radius, c.piece) << c.puff;
        EXPECT_EQ(piece.cloud, cloud.id);
        // The anchor is the grab point relative to the cloud's centre, turned from pixels into sky
        // units.
        EXPECT_EQ(piece.anchor, (float2{5, -5}) / (wide.y / 100));
        EXPECT_EQ(scene.sky().dragging(), scene.sky().blobs()[0]);
        EXPECT_EQ(scene.pointer().hovered(), HitTarget::cloud(cloud.id));
        EXPECT_TRUE(scene.isDragging());
        // While a piece is held no other press is taken.
        EXPECT_FALSE(scene.pointerDown({905, 195}));
        scene.pointerUp({905, 195});
    }
}

TEST_F(Pointer, AReleasedPieceFallsOnlyWhenPulledWellBelowItsCloud) {
    Cloud& cloud = cloudOf(8);
    const float u = wide.y / 100;
    ASSERT_TRUE(scene.pointerDown({900, 200}));
    const std::shared_ptr<Blob> high = scene.sky().dragging();
    // Torn off but let go only five sky units below where it was grabbed: back to the cloud.
    high->pos = {900, 200 + 30 * u};
    high->phase = Blob::Phase::carried();
    high->detached = true;
    scene.pointerUp({900, 200 + 5 * u});
    EXPECT_TRUE(high->phase.is<Blob::Phase::Returning>());
    EXPECT_FALSE(scene.sky().dragging());

    ASSERT_TRUE(scene.pointerDown({900, 200}));
    const std::shared_ptr<Blob> low = scene.sky().dragging();
    scene.pointerUp({960, 860});
    ASSERT_TRUE(low->phase.is<Blob::Phase::Falling>());
    // The fall is aimed at the ground under the release point and starts from rest.
    EXPECT_EQ(low->phase.as<Blob::Phase::Falling>()->ground, *scene.landingPoint({960, 860}));
    EXPECT_EQ(low->vel, (float2{0, 0}));
    // Pulling a piece out shrinks the target size of the puff it came from, here below its
    // starting 8.
    EXPECT_TRUE(cloud.puffs[0].target < 8);

    // A piece whose cloud has gone is simply removed.
    ASSERT_TRUE(scene.pointerDown({900, 200}));
    scene.sky().clouds().clear();
    // Counted after the clouds are gone but before the release, as the earlier pieces may still be
    // in the list.
    const std::size_t pieces = scene.sky().blobs().size();
    scene.pointerUp({960, 860});
    EXPECT_EQ(scene.sky().blobs().size(), pieces - 1);
}

TEST_F(Pointer, MovingAwayClearsTheHover) {
    const auto s = put({0, -16});
    scene.time = 3;
    scene.pointerMoved(body(*s));
    EXPECT_EQ(scene.pointer().hovered(), HitTarget::sheep(s->id));
    EXPECT_EQ(scene.pointer().hoverSince(), 3);
    EXPECT_EQ(scene.pointer().movedAt(), 3);
    scene.pointer().setBrushStart(float2{1, 1});
    scene.time = 4;
    scene.pointerMoved(std::nullopt);
    EXPECT_FALSE(scene.pointer().hovered());
    EXPECT_FALSE(scene.pointer().brushStart());
    // Losing the hover counts as a change of hover, so its time moves to 4 as well.
    EXPECT_EQ(scene.pointer().hoverSince(), 4);
    EXPECT_EQ(scene.pointer().movedAt(), 4);
    // Away with nothing hovered: the hover's time stays.
    scene.time = 5;
    scene.pointerMoved(std::nullopt);
    EXPECT_EQ(scene.pointer().hoverSince(), 4);
    // A pointer that was already away has not moved, so this time stays at 4 too.
    EXPECT_EQ(scene.pointer().movedAt(), 4);
}

TEST_F(Pointer, AShortClickCalmsATiredSheepOrWakesASleeper) {
    // With this set, a press holds the sheep and the click takes effect on release. Without it the
    // sheep would react on the press, as the user's own sheep does in a later test.
    scene.pasture()->setHoldOpensMenu(true);
    const auto s = put({0, -16});
    s->mood = Mood::tired;
    ASSERT_TRUE(scene.pointerDown(body(*s)));
    EXPECT_EQ(scene.flock().heldSheep(), s);
    EXPECT_EQ(s->inflate, 0);
    scene.pointerUp(body(*s));
    EXPECT_EQ(s->mood, Mood::calm);
    // Calming replaces the hop. The sheep is calm afterwards, so the second click below makes it
    // hop.
    EXPECT_EQ(s->hop, 0);
    EXPECT_FALSE(scene.flock().heldSheep());

    // Any other sheep hops.
    ASSERT_TRUE(scene.pointerDown(body(*s)));
    scene.pointerUp(body(*s));
    EXPECT_EQ(s->hopVel, 1.1f);

    Simulation eve(wide, Theme::noel(), 8);
    eve.pasture()->setHoldOpensMenu(true);
    std::shared_ptr<Sheep> sleeper;
    for (const auto& each : eve.flock().sheep()) {
        // Only a sheep that has a bed and is not sheltered will do as the sleeper.
        if (each->bed && !each->sheltered) {
            sleeper = each;
            break;
        }
    }
    ASSERT_TRUE(sleeper);
    sleeper->zees = {1, 2};
    const auto spot = eve.screenSpot(*sleeper);
    // A lying sheep is lower, so the aim is 0.32 of the scale above the feet and not the 0.45 used
    // by body.
    const float2 at{spot->feet.x, spot->feet.y - 0.32f * spot->ppm};
    ASSERT_TRUE(eve.pointerDown(at));
    eve.pointerUp(at);
    EXPECT_TRUE(sleeper->bed->awake);
    EXPECT_TRUE(sleeper->zees.empty());
    EXPECT_EQ(sleeper->hopVel, 0);
}

TEST_F(Pointer, PressesOnMembersSheep) {
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    snapshot.members = {member("me", 1.7e9), member("amy", 1.7e9)};
    scene.applyCircle(snapshot);
    const auto mine = scene.player("me");
    const auto amy = scene.player("amy");
    for (const auto& s : {mine, amy}) {
        s->spawn = 1;
    }
    // Four units apart at the same depth, so that a press on one cannot land on the other.
    mine->pos = {-2, -15};
    amy->pos = {2, -15};

    // The user's own sheep is held for its menu, or hops when holding opens nothing.
    scene.pasture()->setHoldOpensMenu(true);
    ASSERT_TRUE(scene.pointerDown(body(*mine)));
    EXPECT_EQ(scene.flock().heldSheep(), mine);
    // No pointerUp was sent, so the interaction is ended here before the sheep is pressed again.
    scene.closeMenu();
    scene.pasture()->setHoldOpensMenu(false);
    ASSERT_TRUE(scene.pointerDown(body(*mine)));
    EXPECT_FALSE(scene.flock().heldSheep());
    EXPECT_EQ(mine->hopVel, 1.2f);

    // A friend's sheep does not hop: the tap goes to the hub, or plays here when no hub listens.
    std::vector<std::string> taps;
    // The callback refers to a local list, so it must be gone before the test body ends. Clearing
    // it further down also creates the case in which no hub listens.
    reports->onMemberTap = [&](const std::string& id) { taps.push_back(id); };
    ASSERT_TRUE(scene.pointerDown(body(*amy)));
    EXPECT_EQ(taps, std::vector<std::string>{"amy"});
    EXPECT_EQ(amy->hopVel, 0);
    reports->onMemberTap = nullptr;
    PlayBus::attach(scene);
    ASSERT_TRUE(scene.pointerDown(body(*amy)));
    ASSERT_TRUE(mine->play.encounter);
    EXPECT_EQ(mine->play.encounter, amy->play.encounter);
    EXPECT_EQ(mine->play.encounter->from, "me");
}

TEST_F(Pointer, InASharedRoomClicksAndCastsGoToTheRoom) {
    TestRoom room(1.7e9);
    // Undoes the epoch set by the fixture before the scene enters the room.
    scene.members().setCircleEpoch(std::nullopt);
    circle::CircleSnapshot snapshot;
    snapshot.flock = room.room;
    scene.applyCircle(snapshot);
    for (int i = 0; i < 80; ++i) {
        room.clock.advance(dt);
        scene.step(dt);
    }
    ASSERT_FALSE(scene.members().waitingForFlock());
    scene.pasture()->setHoldOpensMenu(true);
    std::shared_ptr<Sheep> flock;
    for (const auto& s : scene.flock().sheep()) {
        // Sheep of the room may overlap, so one is chosen that has landed and is itself the front
        // hit at its own body.
        if (s->route && !s->dropAt && scene.hitTest(body(*s)) == HitTarget::sheep(s->id)) {
            flock = s;
            break;
        }
    }
    ASSERT_TRUE(flock);
    ASSERT_TRUE(scene.pointerDown(body(*flock)));
    scene.pointerUp(body(*flock));
    ASSERT_FALSE(room.room->pulses().empty());
    EXPECT_EQ(room.room->pulses().back().pulse.kind, circle::FlockRoom::Pulse::Kind::hop);
    EXPECT_EQ(room.room->pulses().back().pulse.key, flock->route->id);
    EXPECT_EQ(room.room->pulses().back().pulse.detail, 0);

    // A piece let go over the meadow is cast to the room, and the scene knows its own echo.
    const Cloud& cloud = scene.sky().clouds()[3];
    // Moves the fourth cloud under the press point. The hitTest below makes sure that no other
    // cloud covers it.
    scene.sky().clouds()[3].center = {900, 200};
    ASSERT_EQ(scene.hitTest({900, 200}), HitTarget::cloud(cloud.id));
    ASSERT_TRUE(scene.pointerDown({900, 200}));
    scene.sky().dragging()->phase = Blob::Phase::carried();
    scene.sky().dragging()->detached = true;
    scene.pointerUp({960, 860});
    const auto& cast = room.room->pulses().back().pulse;
    EXPECT_EQ(cast.kind, circle::FlockRoom::Pulse::Kind::cast);
    // The key is the cloud's index in the shared sky, not its local id, because ids differ between
    // scenes.
    EXPECT_EQ(cast.key, 3u);
    ASSERT_TRUE(cast.cast);
    // The scene remembers the id of its own cast so that it can skip that cast when the room plays
    // it back.
    EXPECT_EQ(scene.members().lastCast(), cast.cast->id);
    EXPECT_TRUE(cast.cast->valid());

    // The desktop's files stay out of the room.
    scene.fileLifted({100, 900});
    scene.fileCarried(float2{200, 900});
    scene.fileDropped(float2{300, 900});
    EXPECT_FALSE(scene.desktopGuests.isLively());
}

TEST_F(Pointer, ClearingDropsEveryInteraction) {
    const auto s = put({0, -16});
    cloudOf(6);
    ASSERT_TRUE(scene.pointerDown({900, 200}));
    // A press does not get through while a piece is held, so the remaining states are set directly
    // to have them all present at once.
    scene.flock().setHeldSheep(s);
    scene.menu().open(s);
    scene.pointer().setHovered(HitTarget::sheep(s->id));
    scene.sky().vapors().push_back(Vapor({1, 1}, {1, 1}, 1, 0.5f, *s, 0));
    scene.clearInteraction();
    EXPECT_FALSE(scene.flock().heldSheep() || scene.menu().sheep() || scene.sky().dragging() ||
                 scene.pointer().hovered() || scene.gestures().gesture());
    EXPECT_TRUE(scene.sky().blobs().empty());
    EXPECT_TRUE(scene.sky().vapors().empty());
    EXPECT_FALSE(scene.isDragging());
    EXPECT_FALSE(scene.dogSpot());
    EXPECT_FALSE(scene.rect(HitTarget::collie()));
}

} // namespace
} // namespace fernlow::scene
