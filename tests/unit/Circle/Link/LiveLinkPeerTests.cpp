/*
 * Follows what a link knows about the other members: who is present, which session and features
 * each has shown, and which probe each still has to answer. Peer frames go in through the scripted
 * socket; replies are written when the loop runs, so it has to run before they are looked up. A
 * greeting brings a welcome and a probe, and a welcome naming that probe's token confirms the
 * peer. A probe left open for 8 s marks the peer as missed, which shows in the link's state and
 * can force a repair.
 */
#include "unit/Circle/Link/LinkFixture.h"

namespace fernlow::circle::testing {
namespace {

using Kind = PlayEvent::Kind;

// Everything but the range equals our own features, so the range alone decides. In these tests 2
// to 3 is out of range and 1 to 3 is in it.
LinkFeatures protocols(std::int64_t low, std::int64_t high) {
    auto features = LinkFeatures::ours();
    features.low = low;
    features.high = high;
    return features;
}

class PeerTest : public LinkTest {
protected:
    // Iris greets with our abilities; the link answers and probes her.
    void greet(Peer& peer) {
        socket().deliver(peer.frame(peer.event(Kind::hello), now(), LinkFeatures::ours()));
        loop.runPending();
    }
    // The peer answers the link's latest probe.
    void answer(Peer& peer) {
        // Needs an open probe for this peer, so greet() or a heartbeat's probe has to come first.
        // The token goes back as the welcome's replyTo, which is how the link matches the answer
        // to the probe.
        const auto probe = link->pending().at(peer.id);
        auto welcome = peer.event(Kind::welcome);
        socket().deliver(peer.frame(welcome, now(), LinkFeatures::ours(probe)));
        loop.runPending();
    }
    std::vector<PlayWire::Envelope> sentOfKind(Kind kind) {
        std::vector<PlayWire::Envelope> out;
        for (auto& e : sentEnvelopes()) {
            if (e.event.kind == kind) out.push_back(e);
        }
        return out;
    }
};

// A frame without a feature block is enough to be heard and counted as present. The link learns no
// abilities from it, so the peer is not probed and the state stays unknown.
TEST_F(PeerTest, APeersFirstTapMakesItPresentWithoutABlock) {
    connectReady();
    const int before = changes;
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now()));
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(link->peers(), std::set<std::string>{"iris"});
    EXPECT_TRUE(link->features().empty());
    EXPECT_GT(changes, before);
    EXPECT_EQ(link->state(), ConnectionState::unknown);
    EXPECT_TRUE(link->history().received);
}

TEST_F(PeerTest, AHelloIsWelcomedAndACapablePeerIsProbedAndConfirmed) {
    connectReady();
    auto hello = iris.event(Kind::hello);
    socket().deliver(iris.frame(hello, now(), LinkFeatures::ours()));
    loop.runPending();
    const auto welcomes = sentOfKind(Kind::welcome);
    ASSERT_EQ(welcomes.size(), 1u);
    ASSERT_TRUE(welcomes[0].features);
    EXPECT_EQ(welcomes[0].features->replyTo, hello.token);
    EXPECT_FALSE(welcomes[0].features->test);

    // The probe is a mood event with the test flag set. Its token is kept under the peer's id
    // until the answer comes, and the state is connecting for that time.
    const auto probes = sentOfKind(Kind::mood);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].features->test, true);
    EXPECT_EQ(link->pending().at("iris"), probes[0].event.token);
    EXPECT_EQ(link->state(), ConnectionState::connecting);

    // The same answer arriving as a hello does not confirm.
    socket().deliver(iris.frame(iris.event(Kind::hello), now(), LinkFeatures::ours(probes[0].event.token)));
    // The token was the right one, so it is the kind that matters: only a welcome confirms.
    EXPECT_TRUE(link->confirmed().empty());

    answer(iris);
    EXPECT_EQ(link->confirmed(), std::set<std::string>{"iris"});
    EXPECT_FALSE(link->waiting());
    EXPECT_EQ(link->state(), ConnectionState::connected);
    EXPECT_TRUE(link->history().synced);
}

TEST_F(PeerTest, ATestMoodIsAnsweredWithAWelcomeNamingIt) {
    connectReady();
    auto mood = iris.event(Kind::mood);
    mood.mood = CircleMember::Mood::happy;
    socket().deliver(iris.frame(mood, now(), LinkFeatures::ours(std::nullopt, true)));
    loop.runPending();
    const auto welcomes = sentOfKind(Kind::welcome);
    ASSERT_EQ(welcomes.size(), 1u);
    EXPECT_EQ(welcomes[0].features->replyTo, mood.token);
    // The answer carries the link's own mood, calm, and not the happy one that was sent.
    EXPECT_EQ(welcomes[0].event.mood, CircleMember::Mood::calm);
}

// A second Peer with the same id stands for the same member coming back, under a new session. What
// was confirmed for the old session must not count for the new one, which has not answered any
// probe.
TEST_F(PeerTest, ANewSessionForgetsThePeersOldStanding) {
    connectReady();
    greet(iris);
    answer(iris);
    ASSERT_EQ(link->confirmed().size(), 1u);

    Peer again{"iris"};
    auto hello = again.event(Kind::hello);
    socket().deliver(again.frame(hello, now()));
    loop.runPending();
    EXPECT_TRUE(link->confirmed().empty());
    EXPECT_EQ(link->sessions().at("iris"), again.session);
    EXPECT_EQ(link->features().at("iris").supports, std::vector<std::string>{}); // the bare block
    EXPECT_EQ(sentOfKind(Kind::welcome).back().features->replyTo, hello.token);
}

TEST_F(PeerTest, AByeCountsOnlyFromTheRecordedSession) {
    connectReady();
    greet(iris);
    // Same member, other session: a late goodbye from an old session must not remove a member who
    // has come back.
    Peer other{"iris"};
    socket().deliver(other.frame(other.event(Kind::bye), now()));
    EXPECT_EQ(link->peers(), std::set<std::string>{"iris"});
    // Counted after the stray bye, so the last check covers only the bye of the recorded session.
    const auto byes = delivered.size();

    const int before = changes;
    // This bye clears the peer from all four tables and is still delivered to the owner.
    socket().deliver(iris.frame(iris.event(Kind::bye), now()));
    EXPECT_TRUE(link->peers().empty());
    EXPECT_TRUE(link->features().empty());
    EXPECT_TRUE(link->pending().empty());
    EXPECT_TRUE(link->sessions().empty());
    EXPECT_GT(changes, before);
    EXPECT_EQ(delivered.size(), byes + 1);
}

TEST_F(PeerTest, AnIncompatiblePeerIsGreetedButNotHeardUntilItComesBackInRange) {
    connectReady();
    socket().deliver(iris.frame(iris.event(Kind::hello), now(), protocols(2, 3)));
    loop.runPending();
    EXPECT_TRUE(delivered.empty());
    const auto welcomes = sentOfKind(Kind::welcome);
    ASSERT_EQ(welcomes.size(), 1u);
    // The welcome goes out so the peer can see our range, but it names no token and so does not
    // acknowledge the hello.
    EXPECT_FALSE(welcomes[0].features->replyTo);
    EXPECT_EQ(link->state(), ConnectionState::update);
    EXPECT_TRUE(link->incompatible());
    const auto gaps = [&] {
        int count = 0;
        // The comparison adds 1 for a matching line and 0 for any other.
        for (const auto& line : LinkHistory::lines(defaults)) count += line.ends_with("failure protocolGap");
        return count;
    };
    EXPECT_EQ(gaps(), 1);

    // This frame has no feature block, so the range from the earlier hello still applies and the
    // tap is dropped.
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now()));
    EXPECT_TRUE(delivered.empty());
    socket().deliver(iris.frame(iris.event(Kind::hello), now(), protocols(2, 3)));
    EXPECT_EQ(gaps(), 1); // logged once per change

    const int before = changes;
    socket().deliver(iris.frame(iris.event(Kind::hello), now(), protocols(1, 3)));
    loop.runPending();
    EXPECT_GT(changes, before);
    EXPECT_FALSE(link->incompatible());
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now()));
    EXPECT_EQ(delivered.back().event.kind, Kind::tap);
}

// Rose lets every probe expire, but as long as iris answers, the connection itself is evidently
// working. The link must stay on its first task and only show sync as its state.
TEST_F(PeerTest, OneSilentPeerBesideAnAnsweringOneNeverForcesARepair) {
    connectReady();
    greet(iris);
    greet(rose);
    answer(iris);
    // The heartbeat probes both every 45 s; iris answers each time at once, rose never.
    for (int second = 1; second <= 200; ++second) {
        loop.advance(1);
        if (link->pending().contains("iris")) answer(iris);
        // A peer unheard for 45 s is dropped, and so is a relay that echoes nothing. Traffic every
        // 10 s keeps both away, so the unanswered probes are the only trouble left.
        if (second % 10 == 0) {
            // Both stay present: iris beacons, rose plays.
            socket().deliver(iris.frame(iris.event(Kind::welcome), now(), LinkFeatures::ours()));
            socket().deliver(rose.frame(rose.event(Kind::rub, "daisy"), now()));
            echoLast();
        }
    }
    EXPECT_TRUE(link->ready());
    EXPECT_EQ(client->tasks().size(), 1u);
    EXPECT_TRUE(link->missed().contains("rose"));
    EXPECT_LE(link->syncTimeouts(), 1);
    EXPECT_EQ(link->state(), ConnectionState::sync);
}

// The first expiry is only reported and the second in a row drops the connection. The count goes
// on across the reconnect, from 2 to 3, but the third expiry comes about 9 s after the repair and
// causes no new one. This keeps a peer that never answers from making the link reconnect over and
// over.
TEST_F(PeerTest, SilentCapablePeersForceARepairOnTheSecondExpiry) {
    connectReady();
    greet(iris); // probe 1
    loop.advance(8);
    EXPECT_EQ(link->missed(), std::set<std::string>{"iris"});
    EXPECT_EQ(link->syncTimeouts(), 1);
    EXPECT_EQ(link->state(), ConnectionState::sync);
    link->probe();
    loop.advance(8);
    EXPECT_FALSE(link->connected()); // repaired: reconnecting with the cause sync
    EXPECT_EQ(link->fault(), LinkIssue::sync);

    // The first retry after a repair is due in 1 s.
    loop.advance(1);
    socket().deliver("ready");
    loop.runPending();
    greet(iris);
    loop.advance(8);
    EXPECT_EQ(link->syncTimeouts(), 3);
    EXPECT_TRUE(link->connected()); // within 180 s of the repair: only told
}

// Iris is heard once at 0 s, is still present at 30 s and gone at 45 s. She never sent a feature
// block, so no probe goes out even while she is there. The echoes matter: without them the link
// itself would end at 45 s.
TEST_F(PeerTest, TheHeartbeatBeaconsAloneAndExpiresSilentPeers) {
    connectReady();
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now()));
    loop.advance(15);
    echoLast();
    loop.advance(15);
    echoLast();
    EXPECT_EQ(link->peers(), std::set<std::string>{"iris"});
    loop.advance(15); // 45 s since iris was heard
    echoLast();
    EXPECT_TRUE(link->peers().empty());
    // With nobody present, only beacons: welcomes with no reply and no test.
    EXPECT_TRUE(sentOfKind(Kind::mood).empty());
    EXPECT_EQ(sentOfKind(Kind::welcome).size(), 2u);
}

// Nothing is echoed here, not even the hello. The link holds through 30 s and fails with a timeout
// at 45 s, as if the socket had broken.
TEST_F(PeerTest, ASilentRelayEndsTheConnection) {
    connectReady();
    loop.advance(15);
    loop.advance(15);
    EXPECT_TRUE(link->ready());
    loop.advance(15); // 45 s without an echo
    EXPECT_FALSE(link->ready());
    EXPECT_EQ(link->fault(), LinkIssue::timeout);
}

TEST_F(PeerTest, OnlyUsablePeersCountForTheState) {
    connectReady();
    greet(iris);
    answer(iris);
    greet(rose); // probes both again
    answer(iris);
    EXPECT_EQ(link->usablePeers(), (std::set<std::string>{"iris", "rose"}));
    loop.advance(8); // rose misses her probe
    EXPECT_TRUE(link->confirmed().contains("iris"));
    EXPECT_TRUE(link->missed().contains("rose"));
    // One missed peer outweighs a confirmed one: the state is sync although iris has answered.
    EXPECT_EQ(link->state(), ConnectionState::sync);
}

} // namespace
} // namespace fernlow::circle::testing
