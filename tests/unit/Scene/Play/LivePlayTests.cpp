/*
 * Follows a press on another member's sheep through the whole exchange: beginPlay opens a gesture,
 * movePlay advances or ends it, and the resulting events gather in sent. Incoming events take the
 * other way, through PlayBus::receive or straight into react, and show up as touches and
 * encounters in each sheep's play state. Time passes only when a case adds to scene.time, so the
 * order of clock steps and calls decides the outcome.
 */
#include "unit/Scene/Play/PlaySupport.h"

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace play_tests;

TEST_F(PlayScene, AShortPressIsATapAndALongerOneARub) {
    struct Case {
        double held;
        Kind kind;
    };
    for (const Case c : {Case{0.2, Kind::tap}, Case{0.4, Kind::rub}}) {
        // Emptied for each case so that kinds() lists the events of one press alone.
        sent.clear();
        const float2 p = middleOf(*amy);
        ASSERT_TRUE(scene.beginPlay(*amy, p));
        ASSERT_TRUE(scene.gestures().gesture());
        scene.time += c.held;
        // The second argument ends the press. The pointer has not moved, so only the time held
        // decides: 0.2 s is still a tap and 0.4 s is a rub.
        scene.movePlay(p, true);
        EXPECT_FALSE(scene.gestures().gesture());
        ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::down, c.kind})) << c.held;
        EXPECT_EQ(sent[0].from, "me");
        EXPECT_EQ(sent[0].to, "amy");
        // One token runs through all events of a press, which lets the receiver match the end to
        // its beginning.
        EXPECT_EQ(sent[0].token, sent[1].token);
        EXPECT_TRUE(sent[1].valid());
        scene.time += 3;
    }
}

TEST_F(PlayScene, OnlyALivePeerCanBePlayedWith) {
    EXPECT_FALSE(scene.beginPlay(*bo, middleOf(*bo)));
    EXPECT_FALSE(scene.gestures().gesture());
    // My own sheep with nobody holding it is no play either.
    EXPECT_FALSE(scene.beginPlay(*me, middleOf(*me)));
    // Sending to someone who is not live does nothing here either.
    PlayBus::send(event(Kind::ball, "me", "bo"), reports.get());
    EXPECT_FALSE(me->play.encounter);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PlayScene, ASidewaysMoveLatchesAStrokeThatKeepsNoForce) {
    const float2 p = middleOf(*amy);
    const float w = widthOf(*amy);
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.1;
    // Only 0.1 s has passed, too short for a rub by time, so it is the sideways distance of a
    // fifth of the sheep's width that starts the rubbing.
    scene.movePlay(p + float2{0.2f * w, 0.02f * w}, false);
    ASSERT_TRUE(scene.gestures().gesture()->rubbing);
    EXPECT_NEAR(scene.gestures().gesture()->event.x, 0.33f, 1e-5);
    EXPECT_TRUE(scene.gestures().gesture()->event.stroking);
    scene.time += 1;
    // The pointer is now far more down than sideways, yet the stroke stays latched. Its force
    // stays 0 after 1.1 s, although a resting press already has half its force at 0.86 s.
    scene.movePlay(p + float2{0.2f * w, 0.9f * w}, false);
    EXPECT_TRUE(scene.gestures().gesture()->rubbing);
    EXPECT_EQ(scene.gestures().gesture()->event.force, 0);
    EXPECT_NEAR(scene.gestures().gesture()->event.y, 0.9f, 1e-5);
    scene.movePlay(p, true);
    EXPECT_EQ(sent.back().kind, Kind::rub);
    EXPECT_TRUE(sent.back().stroking);
}

TEST_F(PlayScene, AHeldPressGrowsItsForce) {
    const float2 p = middleOf(*amy);
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.16 + 0.7;
    // Without a position the call only lets time act on the press, as when the finger rests.
    scene.movePlay(std::nullopt, false);
    EXPECT_NEAR(sent.back().force, 0.5f, 1e-4);
    scene.time += 2;
    scene.movePlay(std::nullopt, false);
    // By now the press has lasted 2.86 s. The exact 1 shows that force stops at its upper limit
    // and does not keep growing.
    EXPECT_EQ(sent.back().force, 1);
}

TEST_F(PlayScene, MovesGoOutNoFasterThanTwentyASecondAndAtLeastEveryFifthOfASecond) {
    const float2 p = middleOf(*amy);
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.03;
    // The down event went out at 0 s, and this move comes 0.03 s later, inside the 0.05 s spacing,
    // so it is held back.
    scene.movePlay(p + float2{2, 0}, false);
    EXPECT_EQ(sent.size(), 1u);
    scene.time += 0.03;
    // At 0.06 s the spacing has passed and the withheld move goes out, even though this call
    // brings no new position.
    scene.movePlay(std::nullopt, false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].kind, Kind::move);
    // Resting: nothing until 0.22 s have passed.
    scene.time += 0.2;
    scene.movePlay(std::nullopt, false);
    EXPECT_EQ(sent.size(), 2u);
    // 0.23 s after the last event, a resting press sends again, so the other side keeps hearing of
    // it.
    scene.time += 0.03;
    scene.movePlay(std::nullopt, false);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(PlayScene, QuickTapsCountTheirIntervalAndAddBeats) {
    const float2 p = middleOf(*amy);
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.1;
    scene.movePlay(p, true);
    // The first tap has no earlier one to measure from, so the interval stays empty and not zero.
    EXPECT_FALSE(sent.back().interval);
    scene.time += 0.2;
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.1;
    scene.movePlay(p, true);
    ASSERT_TRUE(sent.back().interval);
    // Both presses last 0.1 s with a 0.2 s gap, so their starts, like their ends, are 0.3 s apart.
    EXPECT_NEAR(*sent.back().interval, 0.3, 1e-9);
    EXPECT_EQ(amy->play.burst, 2);
    ASSERT_TRUE(amy->play.encounter);
    EXPECT_EQ(amy->play.encounter->style, Nuzzle::Style::cheek);
    // The second tap lengthens the encounter to two beats.
    EXPECT_EQ(amy->play.encounter->beats, 2);
}

TEST_F(PlayScene, ATapCarriesTheHubsTouchAndAReplyMeetsForeheads) {
    // The scene asks this callback for a receipt of the tap and copies its id, count and optional
    // reply into the event. A reply makes the encounter a forehead one, where a plain tap gives a
    // cheek one.
    reports->onTouch = [](const std::string& friendId) -> std::optional<Simulation::TouchReceipt> {
        EXPECT_EQ(friendId, "amy");
        return Simulation::TouchReceipt{"0123456789ab", 3, std::string("ba9876543210")};
    };
    const float2 p = middleOf(*amy);
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.1;
    scene.movePlay(p, true);
    EXPECT_EQ(sent.back().touch, "0123456789ab");
    EXPECT_EQ(sent.back().touchN, 3);
    EXPECT_EQ(sent.back().reply, "ba9876543210");
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::forehead);

    // A count past what peers accept is capped rather than losing the tap.
    reports->onTouch = [](const std::string&) -> std::optional<Simulation::TouchReceipt> {
        return Simulation::TouchReceipt{"0123456789ab", 1200, std::nullopt};
    };
    scene.time += 5;
    ASSERT_TRUE(scene.beginPlay(*amy, p));
    scene.time += 0.1;
    scene.movePlay(p, true);
    // 1200 is cut to 999, and valid() accepts the event afterwards.
    EXPECT_EQ(sent.back().touchN, 999);
    EXPECT_TRUE(sent.back().valid());
}

TEST_F(PlayScene, ATapAnsweringTheirsWithinTheWindowMeetsForeheads) {
    struct Case {
        double after;
        Nuzzle::Style style;
    };
    // An answer begun 1 s after amy's tap counts as a reply and one begun after 3 s does not, so
    // the end of the window lies somewhere between.
    for (const Case c : {Case{1.0, Nuzzle::Style::forehead}, Case{3.0, Nuzzle::Style::cheek}}) {
        // amy taps my sheep first.
        circle::PlayEvent down = event(Kind::down, "amy", "me");
        PlayBus::receive(down, 0, false);
        scene.time += 0.1;
        // Copying the down event keeps its token, so the tap ends that same touch.
        circle::PlayEvent tap = down;
        tap.kind = Kind::tap;
        PlayBus::receive(tap, 0, false);
        EXPECT_EQ(me->play.tappedBy, "amy");
        scene.time += c.after;
        const float2 p = middleOf(*amy);
        ASSERT_TRUE(scene.beginPlay(*amy, p));
        scene.time += 0.1;
        scene.movePlay(p, true);
        ASSERT_TRUE(amy->play.encounter);
        EXPECT_EQ(amy->play.encounter->style, c.style) << c.after;
        // Moves the clock on so that the next case starts well after this encounter.
        scene.time += 5;
    }
}

TEST_F(PlayScene, PressingMyHeldSheepRescuesItOnBothSides) {
    // Both sides must count as live, because two scenes are played against each other here: mine,
    // and amy's with the same circle but her as me.
    PlayBus::setPeers({"amy", "me"});
    Simulation theirs(wide, Theme::golden(), 7, reports);
    theirs.members().setCircleEpoch(epoch);
    circle::CircleSnapshot snapshot = scene.circle;
    snapshot.me = "amy";
    theirs.applyCircle(snapshot);
    theirs.player("me")->spawn = 1;
    PlayBus::attach(theirs);

    // amy presses my sheep in her scene and holds it; the events reach my scene.
    const Sheep& mineThere = *theirs.player("me");
    const std::optional<ScreenRect> r = theirs.rect(HitTarget::sheep(mineThere.id));
    ASSERT_TRUE(r);
    ASSERT_TRUE(theirs.beginPlay(*theirs.player("me"), (r->min + r->max) * 0.5f));
    theirs.time += 0.8;
    theirs.movePlay(std::nullopt, false);
    // Carries amy's events over by hand; afterwards my sheep has a touch in my own scene too.
    for (const circle::PlayEvent& e : sent) scene.react(e);
    ASSERT_TRUE(me->play.touch);
    EXPECT_GT(me->play.touch->force, 0.1f);

    // Clears amy's events so that the rescue is the only one left to compare.
    sent.clear();
    EXPECT_TRUE(scene.beginPlay(*me, middleOf(*me)));
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::rescue});
    EXPECT_EQ(sent[0].to, "amy");
    // The rescue carries the token of amy's press, not a new one, so her scene can tell which
    // gesture to end.
    EXPECT_EQ(sent[0].token, theirs.gestures().gesture()->event.token);
    EXPECT_FALSE(me->play.touch);
    theirs.react(sent[0]);
    EXPECT_FALSE(theirs.gestures().gesture());
    EXPECT_FALSE(theirs.player("me")->play.touch);
}

TEST_F(PlayScene, APeerLeavingEndsEveryPlayWithThem) {
    ASSERT_TRUE(scene.beginPlay(*amy, middleOf(*amy)));
    scene.react(event(Kind::down, "amy", "me"));
    // Sets up a third kind of play, an encounter between two other sheep, besides my press on amy
    // and her press on me.
    scene.playTouch("bo", "amy", false);
    ASSERT_TRUE(me->play.touch);
    ASSERT_TRUE(bo->play.encounter);
    PlayBus::setPeers({});
    EXPECT_FALSE(scene.gestures().gesture());
    for (const auto& s : {me, amy, bo}) {
        EXPECT_FALSE(s->play.touch);
        EXPECT_FALSE(s->play.encounter);
        EXPECT_FALSE(s->play.partner);
        // Every sheep involved stays where it is for another 0.65 s, counted from the moment the
        // peers left.
        EXPECT_DOUBLE_EQ(s->play.stayUntil, scene.time + 0.65);
    }
    // A bye does the same for its sender.
    scene.react(event(Kind::down, "amy", "me"));
    scene.react(event(Kind::bye, "amy", "amy"));
    EXPECT_FALSE(me->play.touch);
}

TEST_F(PlayScene, AnEventFromANewMemberBringsTheLatestSnapshotFirst) {
    circle::CircleSnapshot latest = scene.circle;
    latest.members.push_back(member("cy", epoch));
    circle::CircleFeed::post(latest);
    // The feed already has the new member but the scene does not. receive has to apply the
    // snapshot before it looks up the sender, or the first touch would be lost.
    ASSERT_FALSE(scene.player("cy"));
    PlayBus::receive(event(Kind::down, "cy", "me"), 1.7e9, false);
    EXPECT_TRUE(scene.player("cy"));
    ASSERT_TRUE(me->play.touch);
    EXPECT_EQ(me->play.touch->from, "cy");
}

TEST_F(PlayScene, EchoesBadEventsAndStrangersAreIgnored) {
    // The last argument marks an event as our own coming back, so an otherwise good press leaves
    // no touch.
    PlayBus::receive(event(Kind::down, "amy", "me"), 0, true);
    EXPECT_FALSE(me->play.touch);
    circle::PlayEvent wild = event(Kind::down, "amy", "me");
    // An x of 3 is out of range, and the whole event is dropped, not clamped.
    wild.x = 3;
    PlayBus::receive(wild, 0, false);
    EXPECT_FALSE(me->play.touch);
    PlayBus::receive(event(Kind::down, "nobody", "me"), 0, false);
    EXPECT_FALSE(me->play.touch);

    // A late move after the release matches no touch and changes nothing.
    circle::PlayEvent down = event(Kind::down, "amy", "me");
    PlayBus::receive(down, 0, false);
    circle::PlayEvent tap = down;
    tap.kind = Kind::tap;
    PlayBus::receive(tap, 0, false);
    // Carries the token of the touch that the tap has just ended, so it must not start a new one.
    circle::PlayEvent late = down;
    late.kind = Kind::move;
    PlayBus::receive(late, 0, false);
    EXPECT_FALSE(me->play.touch);
}

TEST_F(PlayScene, TheDemonstrationPlaysHereAndSendsNothing) {
    scene.setNuzzleDemo(true);
    PlayBus::setPeers({});
    const float2 p = middleOf(*bo);
    // bo is not live, and no peers are left at all; it is the demonstration mode that lets this
    // press begin.
    ASSERT_TRUE(scene.beginPlay(*bo, p));
    EXPECT_TRUE(bo->play.touch);
    // Cancelling has to clear both the gesture and the touch it made on the sheep, without telling
    // anyone.
    scene.cancelGesture();
    EXPECT_FALSE(scene.gestures().gesture());
    EXPECT_FALSE(bo->play.touch);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PlayScene, MoodsShowOnTheSendersSheep) {
    circle::PlayEvent mood = event(Kind::mood, "amy", "amy");
    mood.mood = circle::CircleMember::Mood::happy;
    scene.react(mood);
    EXPECT_EQ(amy->hopVel, 1.7f);
    EXPECT_EQ(amy->hopsLeft, 1);
    mood.mood = circle::CircleMember::Mood::missing;
    scene.react(mood);
    ASSERT_TRUE(amy->heartAt);
    // The heart is stamped with circleNow(), not with scene.time, so readers must compare it
    // against the circle's clock.
    EXPECT_DOUBLE_EQ(*amy->heartAt, scene.circleNow());
}

} // namespace
} // namespace fernlow::scene
