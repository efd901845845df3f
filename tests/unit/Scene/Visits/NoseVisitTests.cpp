/*
 * Drives the scene's visit logic by hand: a request is queued with requestVisit or falls due as a
 * reminder, advanceVisit turns it into a visit when a suitable sheep can come, and time is moved
 * on until the visit ends. Two clocks are involved. Scene time places a visit on its timeline and
 * sets the cooldown, while the manual clock's uptime decides when requests expire and reminders
 * fall due, so the fixture moves both together. The reminder settings are static and outlive a
 * test, so the fixture resets them before and after.
 */
#include "Scene/Pasture/Simulation.h"

#include "Platform/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

using circle::GlassDrawing;
using circle::VisitReason;

// One stroke of three points. The result is dereferenced unchecked, so the points must form a
// drawing that capturing accepts.
GlassDrawing scribble() { return *GlassDrawing::capturing({{{0.1f, 0.5f}, {0.4f, 0.2f}, {0.8f, 0.7f}}}); }

class NoseVisits : public testing::Test {
protected:
    // Declared before the scene, which is given its address: members are destroyed in reverse
    // order, so the clock outlives its user. Uptime starts at 5000.
    platform::ManualClock clock{0, 5000};
    Simulation scene{{1920, 1080}, Theme::golden(), 7};

    void SetUp() override {
        resetReminder();
        scene.visits.setClock(&clock);
        scene.visits.setSurface(VisitSurface::desktop);
        circle::CircleSnapshot snapshot;
        snapshot.me = "me";
        // The user is a member too, so a test can send a request from oneself; ann and bo are the
        // friends.
        for (const char* id : {"me", "ann", "bo"}) {
            circle::CircleMember m;
            m.id = id;
            m.name = id;
            snapshot.members.push_back(m);
        }
        scene.circle = snapshot;
    }
    // Without this an interval set by one test would still be running in the next one of the same
    // process.
    void TearDown() override { resetReminder(); }
    static void resetReminder() {
        VisitReminder::interval = 0;
        VisitReminder::changedAt = 0;
        VisitReminder::reason = VisitReason::water;
    }

    // A member's sheep standing where the view shows the ground at uv.
    std::shared_ptr<Sheep> addMember(const std::string& member, float2 uv) {
        // The optional is dereferenced unchecked, so uv must lie on the ground; a point in the sky
        // has none.
        const float2 ground = scene.camera.groundPoint(uv)->xz();
        auto s = scene.flock().make(ground, 0.0f, 0.3f, 5.0f, -100.0, false);
        s->member = member;
        scene.flock().add(s);
        return s;
    }

    // Runs the scene's visit logic for a while on both clocks.
    void run(double seconds, double step = 0.05) {
        // The small addition keeps a quotient that rounds to just under a whole number from losing
        // a step: 9.9 / 0.05 must count as 198. A remainder shorter than a step is dropped.
        const int steps = static_cast<int>(std::floor(seconds / step + 1e-6));
        for (int i = 0; i < steps; ++i) {
            // Both clocks move before the logic runs, so a deadline reached by this step is seen
            // in this step.
            scene.time += step;
            clock.advance(step);
            scene.advanceVisit();
        }
    }
};

TEST_F(NoseVisits, AFriendsHelloComesToTheirOwnSheepThenCoolsDown) {
    const auto ann = addMember("ann", {0.6f, 0.75f});
    // Requests from the user and from someone outside the circle are dropped at once, not left
    // waiting.
    scene.requestVisit(VisitReason::hello, std::string("me"));
    scene.requestVisit(VisitReason::hello, std::string("stranger"));
    EXPECT_FALSE(scene.visits.pendingVisit());

    scene.requestVisit(VisitReason::hello, std::string("ann"));
    ASSERT_TRUE(scene.visits.pendingVisit());
    // A bare hello waits 16 s: 5000 + 16.
    EXPECT_DOUBLE_EQ(scene.visits.pendingVisit()->expiry, 5016);
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_EQ(scene.visits.visit()->actor, ann->id);
    EXPECT_FALSE(scene.visits.visit()->writing); // a hello without a note writes nothing, but the sheep still comes
    // The cooldown runs from the start of the visit, not from its end.
    EXPECT_DOUBLE_EQ(scene.visits.cooldown(), scene.time + 20);

    // Without writing a visit lasts 10 s, so it is there at 9.9 s and gone at 10.1 s. That leaves
    // about 10 s of the cooldown for the requests below.
    run(9.9);
    EXPECT_TRUE(scene.visits.visit());
    run(0.2);
    EXPECT_FALSE(scene.visits.visit());

    // Within 20 s of the last friend's visit a bare hello is turned away; a note is not.
    scene.requestVisit(VisitReason::hello, std::string("ann"));
    EXPECT_FALSE(scene.visits.pendingVisit());
    scene.requestVisit(VisitReason::hello, std::string("ann"), scribble());
    ASSERT_TRUE(scene.visits.pendingVisit());
    // A request with a note waits 60 s instead of 16.
    EXPECT_DOUBLE_EQ(scene.visits.pendingVisit()->expiry, clock.uptime() + 60);
}

TEST_F(NoseVisits, WhatMayReplaceAWaitingRequest) {
    // Nobody can come (no friend's sheep is in the meadow), so requests wait.
    scene.requestVisit(VisitReason::hello, std::string("ann"));
    scene.requestVisit(VisitReason::water, std::string("bo"));
    EXPECT_EQ(*scene.visits.pendingVisit()->from, "ann") << "a bare request does not push aside a friend's";
    scene.requestVisit(VisitReason::water);
    EXPECT_EQ(*scene.visits.pendingVisit()->from, "ann") << "nor does a reminder";
    scene.requestVisit(VisitReason::stretch, std::string("bo"), scribble());
    EXPECT_EQ(*scene.visits.pendingVisit()->from, "bo") << "a note does";
    scene.requestVisit(VisitReason::hello, std::string("ann"), scribble());
    scene.requestVisit(VisitReason::hello, std::nullopt, scribble());
    EXPECT_EQ(*scene.visits.pendingVisit()->from, "bo") << "nothing replaces a note";
    // The two later requests were hellos, so the reason shows that bo's request was kept whole.
    EXPECT_EQ(scene.visits.pendingVisit()->reason, VisitReason::stretch);
}

TEST_F(NoseVisits, RequestsLapseWhenNoSheepCanCome) {
    scene.requestVisit(VisitReason::hello, std::string("ann"));
    // The waits stop on either side of the 16 s limit, at 15.9 s and 16.1 s. Expired requests are
    // removed by the advanceVisit calls inside run.
    run(15.9);
    EXPECT_TRUE(scene.visits.pendingVisit());
    run(0.2);
    EXPECT_FALSE(scene.visits.pendingVisit());
    EXPECT_FALSE(scene.visits.visit());

    scene.requestVisit(VisitReason::hello, std::string("ann"), scribble());
    // The same check around the 60 s limit of a note, at 59.9 s and 60.1 s.
    run(59.9);
    EXPECT_TRUE(scene.visits.pendingVisit());
    run(0.2);
    EXPECT_FALSE(scene.visits.pendingVisit());
}

TEST_F(NoseVisits, NothingStartsWhileTheUserIsBusyWithTheScene) {
    addMember("ann", {0.6f, 0.75f});
    scene.requestVisit(VisitReason::hello, std::string("ann"));
    // An open menu holds the request back without dropping it. No time passes here, so neither
    // expiry nor cooldown can affect the outcome.
    scene.menu().open(scene.flock().sheep().front());
    scene.advanceVisit();
    EXPECT_FALSE(scene.visits.visit());
    scene.menu().close();
    scene.advanceVisit();
    EXPECT_TRUE(scene.visits.visit());
}

TEST_F(NoseVisits, RemindersComeOncePerIntervalToAnAwakeSheepOfTheFlock) {
    const auto ann = addMember("ann", {0.645f, 0.69f});
    // The interval counts from the uptime passed in, so the first reminder is due 900 s from here.
    VisitReminder::setInterval(900, clock.uptime());
    // 899.9 / 0.5 is floored to 1799 steps, which is 899.5 s; the single step that follows reaches
    // 900 s exactly.
    run(899.9, 0.5);
    EXPECT_FALSE(scene.visits.visit());
    EXPECT_FALSE(scene.visits.pendingVisit());
    run(0.5, 0.5);
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_EQ(scene.visits.visit()->reason, VisitReason::water);
    // Unlike a bare hello, a reminder brings writing of its own.
    ASSERT_TRUE(scene.visits.visit()->writing);
    const auto actor = std::find_if(scene.flock().sheep().begin(), scene.flock().sheep().end(),
                                    [&](const auto& s) { return s->id == scene.visits.visit()->actor; });
    ASSERT_NE(actor, scene.flock().sheep().end());
    // Neither a member's sheep nor the companion may carry a reminder, although both are in the
    // scene.
    EXPECT_FALSE((*actor)->member);
    EXPECT_NE(*actor, scene.flock().companion());
    const std::shared_ptr<Sheep> first = *actor;

    // The next one comes 15 minutes after the first, not sooner.
    const double firstAt = clock.uptime();
    // Writing lengthens a visit by its own duration, so this one ends after 10 s plus that time;
    // the extra half second steps past the end.
    run(10 + scene.visits.visit()->writing->duration + 0.5, 0.5);
    EXPECT_FALSE(scene.visits.visit());
    // Runs to one step before the second reminder is due, whatever the writing's duration was.
    run(firstAt + 900 - clock.uptime() - 0.5, 0.5);
    EXPECT_FALSE(scene.visits.visit());
    EXPECT_FALSE(scene.visits.pendingVisit());
    run(0.5, 0.5);
    EXPECT_TRUE(scene.visits.visit());
    // Ends the second visit by hand so that it cannot be mistaken for the third.
    scene.visits.visit().reset();

    // Sleeping sheep are left to sleep; a member's sheep is never sent.
    for (const auto& s : scene.flock().sheep()) s->asleep = 0.2f;
    ann->asleep = 0;
    run(900, 0.5);
    EXPECT_FALSE(scene.visits.visit());
    EXPECT_TRUE(scene.visits.pendingVisit());
    // A sheep may be a little drowsy and still come: 0.2 keeps it away and 0.1 does not.
    first->asleep = 0.1f;
    run(0.5, 0.5);
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_EQ(scene.visits.visit()->actor, first->id);
}

TEST_F(NoseVisits, NoRemindersWhereTheSceneTakesNoVisits) {
    scene.visits.setSurface(VisitSurface::none);
    VisitReminder::setInterval(15, clock.uptime());
    // Four intervals of 15 s go by, and not even a pending request is left behind.
    run(60, 0.5);
    EXPECT_FALSE(scene.visits.visit());
    EXPECT_FALSE(scene.visits.pendingVisit());
}

TEST_F(NoseVisits, AScribeWaitsForTheNoteAndLeavesWhenItIsDropped) {
    // The last argument asks for a scribe, a sheep that waits at the glass while the user writes.
    scene.requestVisit(VisitReason::hello, std::nullopt, std::nullopt, true);
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_TRUE(scene.visits.visit()->scribe);
    // Gives the draft some ink, so that the check at the end shows it being cleared with the
    // visit.
    scene.visits.draftInk() = {{0, 0, 0.1f, 0.1f}};
    run(120);
    ASSERT_TRUE(scene.visits.visit()) << "a sheep waits at the glass as long as the user writes";
    // After 120 s the timeline still reads the hold point: it stops there instead of following
    // scene time.
    EXPECT_DOUBLE_EQ(scene.visits.visit()->timeline(scene.time), NoseVisit::scribeHold);

    // Finishing without a drawing drops the note and moves the timeline straight to the departure.
    scene.visits.visit()->finishNote(scene.time, std::nullopt);
    EXPECT_TRUE(scene.visits.visit()->departing);
    EXPECT_NEAR(scene.visits.visit()->timeline(scene.time), NoseVisit::departure, 1e-9);
    // Walking off takes about 2.35 s: 46 steps leave the visit in place and the 47th ends it.
    run(2.3);
    EXPECT_TRUE(scene.visits.visit());
    run(0.05);
    EXPECT_FALSE(scene.visits.visit());
    EXPECT_TRUE(scene.visits.draftInk().empty());
}

TEST_F(NoseVisits, AFinishedNoteIsWrittenBackFromJustBeforeThePen) {
    scene.requestVisit(VisitReason::hello, std::nullopt, std::nullopt, true);
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    run(1.0);
    // Early on the timeline keeps its place; later it resumes 2.86 s in.
    scene.visits.visit()->finishNote(scene.time, scribble());
    EXPECT_FALSE(scene.visits.visit()->scribe);
    EXPECT_TRUE(scene.visits.visit()->fromDraft);
    ASSERT_TRUE(scene.visits.visit()->writing);
    EXPECT_NEAR(scene.visits.visit()->timeline(scene.time), 1.0, 1e-6);

    // A copy, so moving its start leaves the scene's visit alone. Starting 40 s ago stands for a
    // user who wrote for a long time.
    NoseVisit late = *scene.visits.visit();
    late.start = scene.time - 40;
    late.finishNote(scene.time, scribble());
    EXPECT_NEAR(late.timeline(scene.time), NoseVisit::scribeHold, 1e-9);
    // The timeline waits at the pen while the note is written.
    EXPECT_NEAR(late.timeline(scene.time + 3 + late.writing->duration / 2), NoseVisit::penDown, 1e-6);
}

TEST_F(NoseVisits, TheVisitEndsWhenItsSheepGoes) {
    const auto ann = addMember("ann", {0.6f, 0.75f});
    scene.requestVisit(VisitReason::hello, std::string("ann"));
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    // A popping sheep ends the visit at the next advance. No time passes, so the visit cannot have
    // run out by itself.
    ann->popping = true;
    scene.advanceVisit();
    EXPECT_FALSE(scene.visits.visit());
}

TEST_F(NoseVisits, ScoresFavourTheLowerMiddleAndANewVisitor) {
    // Leaves just the two sheep added below as candidates, so the choice rests on where they
    // stand.
    scene.flock().sheep().clear();
    const auto near = addMember("me", {0.64f, 0.7f});
    const auto far = addMember("me", {0.2f, 0.45f});
    scene.requestVisit(VisitReason::hello, std::nullopt, scribble());
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_EQ(scene.visits.visit()->actor, near->id);
    // The visitor is remembered as soon as its visit starts.
    EXPECT_EQ(scene.visits.lastVisitor(), near->id);
}

TEST_F(NoseVisits, WhileTheUserWritesTheSheepWaitsBelowTheNoteAndLeavesItsInkInSight) {
    scene.requestVisit(VisitReason::hello, std::nullopt, std::nullopt, true);
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    scene.visits.draftInk() = {{-0.2f, -0.2f, 0.2f, -0.05f}};
    // Long enough for the walk to the glass to be over and the timeline to stand at the hold.
    run(8);
    const frame::FrameData f = scene.frame(1);
    ASSERT_TRUE(f.visit);
    ASSERT_GT(f.visit->pose.x, 0.99f) << "the sheep has come to the glass";
    // The paper in pixels, from the glass's origin and unit; the face is a disc of the head's radius with its ears.
    const float unit = f.visit->glass.z;
    const float2 origin{f.visit->style.x, f.visit->style.y};
    const float2 corner = origin + float2{GlassDrawing::corner[0], GlassDrawing::corner[1]} * unit;
    const float2 span = float2{GlassDrawing::span[0], GlassDrawing::span[1]} * unit;
    const float2 head{f.visit->head.x, f.visit->head.y};
    const float reach = 1.35f * f.visit->head.z;
    // The grid has 21 by 11 points, 231 in all, so a limit of 12 percent allows at most 27 under
    // the face.
    int covered = 0, all = 0;
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 10; ++j) {
            const float2 p = corner + span * float2{i / 20.0f, j / 10.0f};
            ++all;
            if (length(p - head) < reach) ++covered;
        }
    }
    EXPECT_GT(length(corner + span * 0.5f - head), reach) << "the face stands over the middle of the note";
    EXPECT_LT(static_cast<double>(covered) / all, 0.12) << "the face hides the note's ink";
    // Pixel y grows downwards, so the centre of the head may sink below the bottom edge, but by
    // less than half its radius.
    EXPECT_LT(head.y, scene.size.y + 0.5f * f.visit->head.z) << "and is still there to be seen";
}

TEST_F(NoseVisits, TheFrameShowsTheSheepAtTheGlassAndItsWriting) {
    scene.flock().sheep().clear();
    const auto s = addMember("me", {0.6f, 0.75f});
    scene.requestVisit(VisitReason::water);
    scene.advanceVisit();
    EXPECT_FALSE(scene.visits.visit()) << "a reminder never sends the user's own member sheep";
    // The reminder is still pending, so taking the membership away makes the same sheep eligible
    // at the next advance.
    s->member.reset();
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    const float duration = scene.visits.visit()->writing->duration;

    frame::FrameData f = scene.frame(1);
    EXPECT_FALSE(f.visit) << "nothing on the glass at the very start";
    EXPECT_TRUE(f.ink.empty());
    ASSERT_EQ(f.sheep.size(), 1u) << "the sheep does not blink out as its visit starts";
    // Kept to compare with the sheep's place once it has walked back.
    const frame::float4 home = f.sheep[0].place;

    run(4);
    f = scene.frame(2);
    ASSERT_TRUE(f.visit);
    EXPECT_GT(f.visit->pose.x, 0.99f);
    EXPECT_TRUE(f.sheep.empty()) << "the close-up at the glass stands in for the sheep's own figure";
    EXPECT_TRUE(f.ink.empty());
    EXPECT_EQ(f.visit->pen.w, 0) << "no writing shows before the pen comes down";

    // Takes the visit from 4 s to halfway through the writing.
    run(NoseVisit::penDown - 4 + duration / 2);
    f = scene.frame(1);
    ASSERT_TRUE(f.visit);
    EXPECT_FALSE(f.ink.empty());
    ASSERT_TRUE(f.inkDrops);
    EXPECT_EQ(f.inkDrops->size(), 12u);
    EXPECT_FLOAT_EQ(f.visit->pen.z, 0.03f);
    const std::size_t halfway = f.ink.size();

    // Finishes the second half of the writing and goes 2.5 s into what follows, so more ink shows
    // than at the halfway count.
    run(duration / 2 + 2.5);
    f = scene.frame(1);
    ASSERT_TRUE(f.visit);
    EXPECT_GT(f.ink.size(), halfway);
    EXPECT_EQ(f.sheep.size(), 1u) << "walking away, the sheep is itself again";

    // Stops just short of the visit's end at 10 s plus the writing's duration; the 0.4 s further
    // down passes it.
    run(1.6);
    ASSERT_TRUE(scene.visits.visit());
    f = scene.frame(1);
    ASSERT_EQ(f.sheep.size(), 1u);
    EXPECT_NEAR(f.sheep[0].place.x, home.x, 2) << "it walks back to where it stands";
    EXPECT_NEAR(f.sheep[0].place.y, home.y, 2);

    run(0.4);
    EXPECT_FALSE(scene.visits.visit());
    f = scene.frame(1);
    EXPECT_FALSE(f.visit);
    EXPECT_TRUE(f.ink.empty());
}

} // namespace
} // namespace fernlow::scene
