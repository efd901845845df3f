/*
 * Runs flock rooms on virtual time and checks what they send, keep and report as members connect,
 * edit, hear each other and drop out. A Member wraps one room and records its outgoing calls;
 * tests pass one member's state records, or records built by hand, to a room's receive. Two record
 * kinds appear: "FL" carries a whole state, which is merged, and "FP" carries a pulse, a passing
 * event or a check of digests. Publishes that answer a gap wait on the loop's timers, so they
 * happen only when a test advances the loop.
 */
#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "Platform/Base64.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fernlow::circle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = FlockRoom::Pulse::Kind;
// One step of a stamp's counter. The upper 32 bits count and the lower 32 hold the writer's
// number, so the count decides first and the writer breaks ties: high + 4 is the first stamp of
// writer 4.
constexpr std::uint64_t high = 1ull << 32;

// One member's room on virtual time, with what it sent and which scenes it reported.
struct Member {
    // Both hooks capture this, so a Member must stay where it was built. Each one joins the same
    // room, "cafe", and takes both clock and timers from the loop.
    explicit Member(platform::ManualRunLoop& loop, std::uint32_t writer, platform::Defaults* defaults = nullptr)
        : room("cafe", defaults, writer, loop.clock(), &loop) {
        room.send = [this](std::span<const std::uint8_t> record, bool keep) {
            sent.emplace_back(record.begin(), record.end());
            kept.push_back(keep);
            // False stands for a failed delivery. The record is in `sent` all the same, so the
            // counts there are of attempts.
            return delivers;
        };
        room.onTheme = [this](const scene::Theme& theme) { themes.push_back(theme.id); };
    }

    std::vector<Bytes> states() const {
        std::vector<Bytes> out;
        for (const auto& r : sent) {
            if (r.size() >= 2 && r[0] == 'F' && r[1] == 'L') out.push_back(r);
        }
        return out;
    }
    std::vector<nlohmann::json> pulses() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : sent) {
            if (r.size() >= 3 && r[0] == 'F' && r[1] == 'P') {
                // The JSON starts after the two letters and a version byte.
                out.push_back(nlohmann::json::parse(r.begin() + 3, r.end()));
            }
        }
        return out;
    }

    FlockRoom room;
    std::vector<Bytes> sent;
    std::vector<bool> kept;
    std::vector<std::string> themes;
    bool delivers = true;
};

// Builds the record a peer would send, in the layout that pulses() reads, with 1 as the version
// byte that receive accepts.
Bytes pulseRecord(const FlockRoom::Pulse& pulse) {
    const std::string json = pulse.toJson().dump();
    Bytes out(3 + json.size());
    out[0] = 'F';
    out[1] = 'P';
    out[2] = 1;
    std::copy(json.begin(), json.end(), out.begin() + 3);
    return out;
}

TEST(FlockRoomLink, ReadyOnAFreshRoomChoosesAShareableScenePublishesAndReports) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 4);
    m.room.ready(scene::Theme::noel()); // not a scene a room can show
    EXPECT_TRUE(m.room.online());
    EXPECT_EQ(m.room.arrivals(), 1);
    EXPECT_EQ(m.themes, std::vector<std::string>{"golden"});
    ASSERT_EQ(m.states().size(), 1u);
    // States are sent with the keep flag set, unlike the check pulses further down.
    EXPECT_TRUE(m.kept.back());
    const auto published = FlockState::parse(m.states().back());
    ASSERT_TRUE(published);
    EXPECT_EQ(published->landscape, high + 4);
    EXPECT_EQ(published->theme, 0);
    EXPECT_FALSE(m.room.pending());

    m.room.ready(scene::Theme::firstSnow()); // already online
    EXPECT_EQ(m.room.arrivals(), 1);
    EXPECT_EQ(m.sent.size(), 1u);
    EXPECT_EQ(m.themes.size(), 1u);

    m.room.choose(scene::Theme::snowDusk());
    EXPECT_EQ(m.room.state().theme, 3);
    m.room.choose(scene::Theme::snowDusk()); // the same scene again changes nothing
    m.room.choose(scene::Theme::noel());
    // One state from ready and one from the first choose; repeating the scene and asking for one
    // that cannot be shared both send nothing.
    EXPECT_EQ(m.states().size(), 2u);
    EXPECT_EQ(m.themes.size(), 1u); // a local choice is not reported back
}

TEST(FlockRoomLink, AReturningMemberRepublishesAndWakes) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 4);
    m.room.ready(scene::Theme::meadowDusk());
    m.room.sleep();
    m.room.disconnect();
    EXPECT_FALSE(m.room.online());
    m.room.edit(3, CircleMember::Mood::tired, false); // offline: kept, not sent
    EXPECT_EQ(m.states().size(), 1u);
    EXPECT_TRUE(m.room.pending());

    m.room.ready(scene::Theme::golden());
    EXPECT_FALSE(m.room.awaitingWake());
    EXPECT_EQ(m.room.arrivals(), 2);
    // The theme given to ready only matters for a room that has no scene yet. The scene is
    // reported again on each arrival, even when it is unchanged.
    EXPECT_EQ(m.room.state().theme, 2); // the room's scene stays
    EXPECT_EQ(m.themes, (std::vector<std::string>{"meadow-dusk", "meadow-dusk"}));
    ASSERT_EQ(m.states().size(), 2u);
    // The state published on return includes the edit made while offline.
    EXPECT_EQ(FlockState::parse(m.states().back()), m.room.state());
}

TEST(FlockRoomLink, AFailedPublishStaysPendingUntilTheNextOne) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 4);
    m.delivers = false;
    m.room.ready(scene::Theme::golden());
    EXPECT_TRUE(m.room.pending());
    m.delivers = true;
    // A heartbeat retries a pending state even when no peers are heard. The second record is that
    // retry, after the failed attempt in ready.
    m.room.heartbeat(false);
    EXPECT_FALSE(m.room.pending());
    EXPECT_EQ(m.states().size(), 2u);

    // Having no send hook counts as a failed delivery too: the edit is kept and stays pending.
    m.room.send = nullptr;
    m.room.edit(1, CircleMember::Mood::calm, false);
    EXPECT_TRUE(m.room.pending());
}

TEST(FlockRoomLink, TwoMembersAddingAtOnceBothKeepBothSheep) {
    platform::ManualRunLoop loop(1767139200);
    Member a(loop, 1);
    Member b(loop, 2);
    a.room.ready(scene::Theme::golden());
    b.room.ready(scene::Theme::golden());
    const auto ka = *a.room.add({1, -10});
    const auto kb = *b.room.add({2, -20});
    EXPECT_NE(ka, kb);
    // A new sheep's key ends in its writer's number, so two members adding at the same moment
    // cannot choose the same key.
    EXPECT_EQ(ka & 0xFFFFFFFFu, 1u);
    EXPECT_EQ(kb & 0xFFFFFFFFu, 2u);
    // Each of these states was sent before its writer knew of the other's sheep, so both sides
    // have to merge and not replace.
    EXPECT_TRUE(a.room.receive(b.states().back(), 0));
    EXPECT_TRUE(b.room.receive(a.states().back(), 0));
    // Longer than any writer's delay, which is at most 109 + 100 = 209 ms, so the answering
    // publishes have gone out.
    loop.advance(1);
    EXPECT_EQ(a.room.state(), b.room.state());
    EXPECT_TRUE(a.room.state().changes.contains(ka));
    EXPECT_TRUE(a.room.state().changes.contains(kb));
}

TEST(FlockRoomLink, AReceivedStateThatLacksOurEntriesRepublishesAfterTheWritersDelay) {
    platform::ManualRunLoop loop(1767139200);
    platform::MemoryDefaults defaults;
    Member m(loop, 215, &defaults); // 215 mod 110 + 100 = 205 ms
    m.room.ready(scene::Theme::golden());
    m.room.edit(5, CircleMember::Mood::happy, false);
    const auto revision = m.room.revision();
    const std::size_t before = m.sent.size();

    // The gap runs both ways: this state has a change to sheep 9 that the room lacks, and lacks
    // the room's edit of sheep 5. The first is merged and stored at once, the second makes the
    // room publish.
    FlockState theirs;
    theirs.landscape = 1; // older scene choice
    theirs.changes[9] = {3 * high + 7, CircleMember::Mood::busy, false, std::nullopt};
    EXPECT_TRUE(m.room.receive(theirs.bytes(), 0));
    EXPECT_EQ(m.room.revision(), revision + 1);
    EXPECT_EQ(FlockState::parse(*defaults.data("pasture.v1.cafe")), m.room.state());
    EXPECT_TRUE(m.room.pending());
    EXPECT_EQ(m.sent.size(), before); // not at once
    EXPECT_EQ(m.themes.size(), 1u);   // the scene did not change

    m.room.receive(theirs.bytes(), 0); // a second gap does not schedule a second publish
    // Stops 1 ms short of the 205 ms delay; the next step passes it. The delay depends on the
    // writer's number, so members hearing the same gap tend not to answer together.
    loop.advance(0.204);
    EXPECT_EQ(m.sent.size(), before);
    loop.advance(0.002);
    ASSERT_EQ(m.sent.size(), before + 1);
    EXPECT_EQ(FlockState::parse(m.sent.back()), m.room.state());
    EXPECT_FALSE(m.room.pending());
}

TEST(FlockRoomLink, AReceivedSceneIsReportedOnceAndAnEqualStateAsksNothing) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    m.room.ready(scene::Theme::golden());
    FlockState theirs = m.room.state();
    // Count 9 beats the room's own choice, high + 3, although writer 1 is the lower number.
    theirs.landscape = 9 * high + 1;
    theirs.theme = 1;
    m.room.receive(theirs.bytes(), 0);
    EXPECT_EQ(m.themes, (std::vector<std::string>{"golden", "first-snow"}));
    EXPECT_FALSE(m.room.pending());
    const auto revision = m.room.revision();
    // The same record again brings nothing new and lacks nothing, so there is no new revision,
    // report or publish. The single state counted below is the one from ready.
    m.room.receive(theirs.bytes(), 0);
    loop.advance(1);
    EXPECT_EQ(m.room.revision(), revision);
    EXPECT_EQ(m.themes.size(), 2u);
    EXPECT_EQ(m.states().size(), 1u);
}

TEST(FlockRoomLink, ReceiveClaimsFlockRecordsEvenWhenUnusable) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    const auto state = m.room.state();
    // The result tells whether the record belongs to the flock, not whether it could be used.
    // Cut-off records with a known start are claimed and change nothing, while version 2 or any
    // other start is left to the caller.
    EXPECT_TRUE(m.room.receive(Bytes{'F', 'L', 1, 0}, 0));
    EXPECT_TRUE(m.room.receive(Bytes{'F', 'P', 1, '{'}, 0));
    EXPECT_FALSE(m.room.receive(Bytes{'F', 'L', 2}, 0));
    EXPECT_FALSE(m.room.receive(Bytes{'{', '}'}, 0));
    EXPECT_FALSE(m.room.receive(Bytes{}, 0));
    EXPECT_EQ(m.room.state(), state);
    EXPECT_EQ(m.room.revision(), 0);
}

TEST(FlockRoomLink, ReceivedPulsesAreQueuedOnceForTheirGenerationWhileOnline) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    FlockRoom::Pulse hop{Kind::hop, 0, 12, 0, std::nullopt, Uuid::random()};
    m.room.receive(pulseRecord(hop), 100); // offline: dropped
    EXPECT_EQ(m.room.serial(), 0);

    m.room.ready(scene::Theme::golden());
    m.room.receive(pulseRecord(hop), 100);
    // The identifier is the same, so this copy is ignored and the pulse keeps the time of its
    // first arrival, 100.
    m.room.receive(pulseRecord(hop), 101);
    ASSERT_EQ(m.room.pulses().size(), 1u);
    EXPECT_EQ(m.room.pulses().front().time, 100);
    EXPECT_EQ(m.room.pulses().front().pulse, hop);

    // The second field is the generation the pulse was meant for. It does not match this room's,
    // so the pulse is never queued and serial stays at 1.
    FlockRoom::Pulse stale{Kind::pet, 5 * high, 0, 0, std::nullopt, Uuid::random()};
    m.room.receive(pulseRecord(stale), 102);
    EXPECT_EQ(m.room.serial(), 1);
}

TEST(FlockRoomLink, CheckPulsesCompareDigests) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 10); // 10 mod 110 + 100 = 110 ms
    m.room.ready(scene::Theme::golden());
    // The digest depends on the state's exact bytes and on the room's seed, so members with equal
    // states can compare one number instead of sending the state.
    EXPECT_EQ(m.room.digest(), MemberPath::hash(platform::Base64::encode(m.room.state().bytes()), m.room.seed()));
    const std::size_t before = m.sent.size();

    m.room.receive(pulseRecord({Kind::check, 0, m.room.digest(), 0, std::nullopt, Uuid::random()}), 0);
    loop.advance(1);
    EXPECT_EQ(m.sent.size(), before);
    EXPECT_FALSE(m.room.pending());

    // Flipping one bit makes a digest that surely differs. The answer is a delayed publish of the
    // whole state, here after 110 ms.
    m.room.receive(pulseRecord({Kind::check, 0, m.room.digest() ^ 1, 0, std::nullopt, Uuid::random()}), 0);
    EXPECT_TRUE(m.room.pending());
    loop.advance(0.109);
    EXPECT_EQ(m.sent.size(), before);
    loop.advance(0.002);
    EXPECT_EQ(m.sent.size(), before + 1);
    EXPECT_EQ(m.room.serial(), 0); // checks are never played
}

TEST(FlockRoomLink, HeartbeatSendsChecksWhilePeersAreHeardAndRepublishesDaily) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    m.room.heartbeat(true); // offline
    EXPECT_TRUE(m.sent.empty());
    m.room.ready(scene::Theme::golden());
    m.room.heartbeat(false);
    EXPECT_TRUE(m.pulses().empty());
    m.room.heartbeat(true);
    ASSERT_EQ(m.pulses().size(), 1u);
    EXPECT_EQ(m.pulses()[0]["kind"], "check");
    EXPECT_EQ(m.pulses()[0]["key"].get<std::uint64_t>(), m.room.digest());
    EXPECT_FALSE(m.kept.back());
    loop.advance(45);
    m.room.heartbeat(true);
    EXPECT_EQ(m.pulses().size(), 1u); // not more than every 45 s
    // The gap must be more than 45 s: at exactly 45 the check is held back, at 45.5 it goes out.
    loop.advance(0.5);
    m.room.heartbeat(true);
    EXPECT_EQ(m.pulses().size(), 2u);

    EXPECT_EQ(m.states().size(), 1u);
    // Nothing is pending and no peer is heard here, so the age of the last publish alone causes
    // the new one.
    loop.advance(86400);
    m.room.heartbeat(false);
    EXPECT_EQ(m.states().size(), 2u);
}

TEST(FlockRoomLink, FrequentPulsesArePlayedButSpacedOnTheWire) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    m.room.ready(scene::Theme::golden());
    m.room.pulse(Kind::hop, 1);
    // 0.05 s after the first hop is too soon, so the second is played here but not sent. The cast
    // goes out regardless of spacing, and the pluck, 0.09 s after it, is far enough away again.
    loop.advance(0.05);
    m.room.pulse(Kind::hop, 2);
    m.room.pulse(Kind::cast, 0, 1, FlockRoom::Cast{Uuid::random(), {1, -10}, {0.1f, 0.2f}, 2, 1});
    m.room.pulse(Kind::pet);  // a cast counts as sent, so this one waits too
    loop.advance(0.09);
    m.room.pulse(Kind::pluck, 3);
    // Counts the pulses played locally, all five, while three reached the wire. The other two are
    // left out and not sent later.
    EXPECT_EQ(m.room.serial(), 5);
    const auto sent = m.pulses();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["kind"], "hop");
    EXPECT_EQ(sent[1]["kind"], "cast");
    EXPECT_EQ(sent[2]["kind"], "pluck");
}

TEST(FlockRoomLink, ClockSamples) {
    platform::ManualRunLoop loop(1767139200);
    Member m(loop, 3);
    m.room.sample(1000, 3, 990); // a round trip of 3 s is ignored
    m.room.sample(1000, -0.1, 990);
    m.room.sample(std::nan(""), 0.2, 990);
    // A difference of a whole day is refused as well, so the room is still not calibrated.
    m.room.sample(100000, 0.2, 100000 - 86400);
    EXPECT_FALSE(m.room.calibrated());
    // The arguments are the remote time, the round trip and the local time. Half the trip is added
    // to the remote time: 1000 + 0.1 - 990 = 10.1, and a first sample is taken whole.
    m.room.sample(1000, 0.2, 990);
    EXPECT_TRUE(m.room.calibrated());
    EXPECT_NEAR(m.room.offset(), 10.1, 1e-9);
    EXPECT_NEAR(m.room.now(), 1767139200 + 10.1, 1e-6);
    // This sample alone would give 10.6; a fifth of the 0.5 difference moves the offset from 10.1
    // to 10.2.
    m.room.sample(1000.5, 0.2, 990); // half a second off: a fifth of the way
    EXPECT_NEAR(m.room.offset(), 10.2, 1e-9);
    m.room.sample(1002.2, 0.2, 990); // two seconds off: taken as it is
    EXPECT_NEAR(m.room.offset(), 12.3, 1e-9);
    // The last offset stays in use after a disconnect; only the claim to be calibrated is
    // withdrawn.
    m.room.disconnect();
    EXPECT_FALSE(m.room.calibrated());
    EXPECT_NEAR(m.room.offset(), 12.3, 1e-9);
}

TEST(FlockRoomLink, ADelayedPublishLeavesAReleasedRoomAlone) {
    platform::ManualRunLoop loop(1767139200);
    auto m = std::make_unique<Member>(loop, 3);
    m->room.ready(scene::Theme::golden());
    m->room.receive(FlockState().bytes(), 0); // the peer knows less: a publish is scheduled
    EXPECT_EQ(loop.timerCount(), 1u);
    // The timer is still waiting in the loop when the room goes. Its task must notice that and not
    // touch the destroyed room when the loop advances.
    m.reset();
    loop.advance(1);
}

// A member holding the room key publishes a state whose stamps sit at the top of their range. Merging it would make
// the next local stamp overflow, and every member would then refuse what this one stores and publishes.
TEST(FlockRoomLinkPoison, AStateWithNoRoomLeftForNewStampsIsRefused) {
    platform::ManualRunLoop loop(1767139200);
    platform::MemoryDefaults defaults;
    Member m(loop, 0xFFFFFFF0u, &defaults);
    m.room.ready(scene::Theme::standard());
    const FlockState before = m.room.state();
    const std::size_t published = m.states().size();

    FlockState poison;
    // Being parseable is not enough to be merged: parse accepts stamps that receive turns away,
    // since receive stops at the lower highestAccepted.
    poison.landscape = FlockState::maxStamp - 5; // valid, and the newest a state may carry
    poison.theme = 2;
    ASSERT_TRUE(FlockState::parse(poison.bytes()));
    EXPECT_TRUE(m.room.receive(poison.bytes(), 0)) << "taken as the room's record, and dropped";
    EXPECT_EQ(m.room.state(), before);
    m.room.choose(scene::Theme::meadowDusk());
    ASSERT_GT(m.states().size(), published);
    EXPECT_TRUE(FlockState::parse(m.states().back())) << "what this member publishes stays valid";

    // A state a little below the limit is merged; a local change that would pass maxStamp is not made.
    FlockState high;
    // This local hides the constant `high` of the same name. It sits exactly on the limit, which
    // is still accepted.
    high.landscape = FlockState::highestAccepted;
    high.theme = 1;
    ASSERT_TRUE(m.room.receive(high.bytes(), 0));
    EXPECT_EQ(m.room.state().landscape, FlockState::highestAccepted);
    for (int i = 0; i < 4; ++i) {
        // The scenes alternate because choosing the current one again would ask for no new stamp.
        m.room.choose(i % 2 ? scene::Theme::firstSnow() : scene::Theme::standard());
        EXPECT_LE(m.room.state().newest(), FlockState::maxStamp);
        EXPECT_TRUE(FlockState::parse(m.room.state().bytes()));
    }

    // A poisoned state stored by an earlier run is not loaded.
    defaults.set("pasture.v1.cafe", platform::DefaultsValue(poison.bytes()));
    // Loading applies the same limit as receiving, so the room starts fresh, with 0 as the stamp
    // of a scene nobody has chosen.
    Member later(loop, 3, &defaults);
    EXPECT_EQ(later.room.state().landscape, 0u);
}

} // namespace
} // namespace fernlow::circle
