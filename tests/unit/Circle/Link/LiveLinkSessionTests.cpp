/*
 * Takes a link through a session: the request it opens with, the frames it accepts or drops, and
 * what it queues and writes. An incoming frame is a stamp, a colon and a sealed text; play events
 * that pass end up in delivered and other payloads in records. Writing happens on the loop, so a
 * test has to run it before reading what was sent. Many tests begin with connectReady(), as the
 * link neither greets nor counts as ready until the relay has said "ready".
 */
#include "unit/Circle/Link/LinkFixture.h"

namespace fernlow::circle::testing {
namespace {

using Kind = PlayEvent::Kind;

TEST_F(LinkTest, ConnectsWithTheTicketAndRoomAndGreetsOnReady) {
    link->start();
    const auto& request = socket().request();
    EXPECT_EQ(request.url, "wss://relay.example/v2");
    EXPECT_EQ(request.maximumMessageSize, 2048u);
    EXPECT_EQ(request.timeout, 15);
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{
                                   {"Authorization", "Bearer ticket-1"}, {"X-Meadow", link->room()}}));
    // An open socket is not enough: until the relay's "ready" the state is connecting. After it
    // the link sends its hello and waits for somebody to answer.
    EXPECT_FALSE(link->ready());
    EXPECT_EQ(link->state(), ConnectionState::connecting);

    socket().deliver("ready");
    loop.runPending();
    EXPECT_TRUE(link->ready());
    EXPECT_EQ(link->state(), ConnectionState::waiting);
    const auto hello = lastSent();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->event.kind, Kind::hello);
    // Sequence numbers begin at 1 in each session, which leaves 0 to mean an envelope without one.
    EXPECT_EQ(hello->seq, 1u);
    EXPECT_EQ(hello->session, link->sessionID());
    ASSERT_TRUE(hello->features);
    EXPECT_EQ(hello->features->supports, LinkFeatures::ours().supports);
    ASSERT_EQ(LinkHistory::lines(defaults).size(), 1u);
    EXPECT_NE(LinkHistory::lines(defaults)[0].find(" ready -"), std::string::npos);

    // A second "ready" changes nothing.
    socket().deliver("ready");
    loop.runPending();
    EXPECT_EQ(sentEnvelopes().size(), 1u);
}

TEST_F(LinkTest, ReplaysAndUnsequencedEnvelopesAreIgnored) {
    connectReady();
    iris.seq = 0;
    // Sealed by hand with the sequence number 0. It opens correctly and is still dropped, because
    // a replay of it could not be told apart.
    PlayWire::Envelope zero{iris.event(Kind::tap, "daisy"), iris.session, 0, now(), std::nullopt};
    socket().deliver("1:" + iris.wire.seal(zero).value());
    EXPECT_TRUE(delivered.empty());

    const auto frame = iris.frame(iris.event(Kind::tap, "daisy"), now());
    socket().deliver(frame);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_DOUBLE_EQ(delivered[0].stamp, 1700000000.0);
    EXPECT_FALSE(delivered[0].own);
    // The same frame again, also under another stamp.
    socket().deliver(frame);
    // The digit in front changes only the stamp, which is outside the sealed text. Replays are
    // known by session and sequence number, so a new stamp does not help.
    socket().deliver("5" + frame);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(link->peers(), std::set<std::string>{"iris"});
}

// A greeting fixes how far the peer's clock is from ours, and later events are measured against
// that offset. Here it is -86399 s: a tap 11 s off it is taken and one 13 s off is dropped, as the
// limit is 12 s.
TEST_F(LinkTest, ClockChecksMeasureEachSessionsOffsetFromItsGreeting) {
    connectReady();
    // A hello a little less than a day behind sets the session's offset; later events follow that offset.
    socket().deliver(iris.frame(iris.event(Kind::hello), now() - 86399));
    ASSERT_EQ(delivered.size(), 1u);
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now() - 86399 + 11));
    EXPECT_EQ(delivered.size(), 2u);
    socket().deliver(iris.frame(iris.event(Kind::tap, "daisy"), now() - 86399 + 13));
    EXPECT_EQ(delivered.size(), 2u);

    // A day off is too much.
    socket().deliver(rose.frame(rose.event(Kind::hello), now() - 86400));
    // The greeting's own limit is strict: 86399 s passes and 86400 s does not.
    EXPECT_EQ(delivered.size(), 2u);
    // Without a greeting, an event must be within 12 s of this clock.
    Peer late{"rose"};
    // Exactly 12 s is refused and 11.5 s is taken. The refusal does not count against the session,
    // since the next event comes from the same peer.
    socket().deliver(late.frame(late.event(Kind::tap, "daisy"), now() - 12));
    EXPECT_EQ(delivered.size(), 2u);
    socket().deliver(late.frame(late.event(Kind::tap, "daisy"), now() - 11.5));
    EXPECT_EQ(delivered.size(), 3u);
}

// Dropped are a sender the pair does not know, an event meant for an unknown member, and a frame
// that uses our own id from a foreign session. None of them costs the connection.
TEST_F(LinkTest, RefusedMembersAndBadFramesAreDropped) {
    connectReady();
    Peer stranger{"mallory"};
    socket().deliver(stranger.frame(stranger.event(Kind::hello), now()));
    socket().deliver(iris.frame(iris.event(Kind::tap, "mallory"), now()));
    Peer impostor{"daisy"};
    socket().deliver(impostor.frame(impostor.event(Kind::hello), now()));
    // These cover a missing colon, stamps that are not finite numbers, an empty stamp, and texts
    // that the pair's secret does not open.
    for (const char* junk : {"no colon", "nan:abc", "inf:abc", ":abc", "12:not base64!", "12:QUJD"}) {
        socket().deliver(junk);
    }
    socket().deliver("1", true);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(link->ready());
}

// The replay table holds an entry for each session and would grow without end, so it is emptied
// once it has grown past its limit. Each new Peer brings a session of its own: one from iris and
// 256 from rose make 257.
TEST_F(LinkTest, PastSoManySessionsTheReplayTableStartsOver) {
    connectReady();
    socket().deliver(iris.frame(iris.event(PlayEvent::Kind::tap, "daisy"), now()));
    const auto early = iris.session;
    for (int i = 0; i < 256; ++i) {
        Peer passing{"rose"};
        socket().deliver(passing.frame(passing.event(PlayEvent::Kind::tap, "daisy"), now()));
    }
    ASSERT_EQ(delivered.size(), 257u); // now 257 sessions are on record
    Peer next{"rose"};
    // Session number 258 is the one that finds the table over its limit and makes it start over.
    socket().deliver(next.frame(next.event(PlayEvent::Kind::tap, "daisy"), now()));
    ASSERT_EQ(delivered.size(), 258u);
    // The early session is forgotten: its first sequence number is taken again.
    Peer replay{"iris", early};
    // The old session id with a new counter repeats a number already used. It would be dropped as
    // a replay if the table still knew the session.
    socket().deliver(replay.frame(replay.event(PlayEvent::Kind::tap, "daisy"), now()));
    EXPECT_EQ(delivered.size(), 259u);
}

TEST_F(LinkTest, OwnEchoesAreDeliveredAsOwnAndMeasureTheRoundTrip) {
    connectReady();
    loop.advance(0.25);
    // The relay sends a link's own frames back to it. The time from writing the hello to its echo,
    // 0.25 s here, becomes the round trip.
    echoLast(); // the hello sent at ready
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].own);
    EXPECT_NEAR(link->rtt(), 0.25, 1e-6);
}

// Sealed payloads that are no play event are offered to the flock first. Returning true claims the
// record; with false it goes on to the owner.
TEST_F(LinkTest, RecordsGoToTheFlockFirstThenTheOwner) {
    struct Flock : LinkFlock {
        bool receive(std::span<const std::uint8_t> record, double) override {
            // The check for an empty record comes first, since reading its first byte would be out
            // of bounds.
            return !record.empty() && record[0] == 'F';
        }
        void sample(double, double, double) override { ++samples; }
        void heartbeat(bool) override {}
        void disconnect() override { ++disconnects; }
        int samples = 0;
        int disconnects = 0;
    };
    auto flock = std::make_shared<Flock>();
    link->flock = flock;
    connectReady();
    const std::string flockRecord = "FL...";
    const std::string other = "{\"kind\":\"member\"}";
    socket().deliver("3:" + iris.wire.sealBytes({reinterpret_cast<const std::uint8_t*>(flockRecord.data()),
                                                 flockRecord.size()}).value());
    socket().deliver("4:" + iris.wire.sealBytes({reinterpret_cast<const std::uint8_t*>(other.data()),
                                                 other.size()}).value());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::string(records[0].begin(), records[0].end()), other);
    // Only an echo of the link's own frame gives a time sample, so the two records from iris added
    // none.
    echoLast();
    EXPECT_EQ(flock->samples, 1);
    // Losing the path also has to reach the flock, which is told to disconnect once.
    link->suspendPath();
    EXPECT_EQ(flock->disconnects, 1);
}

// What is sent depends on what the receiver has shown it can take. Until iris sends a feature
// block, a tap goes out without its touch fields, as it still makes sense without them, but a lick
// is refused outright.
TEST_F(LinkTest, SendingStripsTouchFieldsAndRefusesWhatAPeerCannotTake) {
    connectReady();
    PlayEvent poke;
    poke.kind = Kind::tap;
    poke.from = "daisy";
    poke.to = "iris";
    poke.touch = "a1b2c3d4e5f6";
    poke.touchN = 2;
    poke.reply = "ffffffffffff";
    ASSERT_TRUE(link->send(poke));
    loop.runPending();
    auto sent = lastSent();
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->event.touch || sent->event.touchN || sent->event.reply);
    EXPECT_FALSE(sent->features);

    auto lick = poke;
    lick.kind = Kind::lick;
    lick.visitReason = VisitReason::hello;
    EXPECT_FALSE(link->send(lick)); // no known block with "lick2"

    // Once iris shows our abilities, touches keep their fields and licks go through.
    socket().deliver(iris.frame(iris.event(Kind::hello), now(), LinkFeatures::ours()));
    loop.runPending();
    ASSERT_TRUE(link->send(poke));
    EXPECT_TRUE(link->send(lick));
    loop.runPending();
    const auto all = sentEnvelopes();
    // Searched from the end, because the first tap went out stripped and a search from the front
    // would find that one.
    const auto touched = std::find_if(all.rbegin(), all.rend(), [](const auto& e) { return e.event.kind == Kind::tap; });
    ASSERT_NE(touched, all.rend());
    EXPECT_EQ(touched->event.touch, poke.touch);

    // The sender must be the link's own member: an event in the name of iris is refused even
    // though iris is in the pair.
    auto forged = poke;
    forged.from = "iris";
    EXPECT_FALSE(link->send(forged));
}

// A queue that does not drain is handled in two steps. Moves are refused early, while other events
// still fit; at 20 waiting events the next one fails the whole link, so it reconnects and does not
// go on with a stalled socket.
TEST_F(LinkTest, TheQueueShedsMovesAndAStallFailsTheLink) {
    connectReady();
    socket().holdWrites(true);
    PlayEvent event;
    event.from = "daisy";
    event.to = "iris";
    event.kind = Kind::rub;
    // The hello is out of the queue already; fill it up to seven.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(link->send(event));
    // Eight were sent: one is in flight on the held socket and seven wait.
    EXPECT_EQ(link->queued(), 7u);
    event.kind = Kind::move;
    EXPECT_FALSE(link->send(event));
    EXPECT_TRUE(link->ready());
    event.kind = Kind::rub;
    while (link->queued() < 20) ASSERT_TRUE(link->send(event));
    // The 21st waiting event is not just refused, it ends the connection with the cause overflow.
    EXPECT_FALSE(link->send(event));
    EXPECT_FALSE(link->ready());
    EXPECT_EQ(link->fault(), LinkIssue::overflow);
    EXPECT_EQ(socket().cancelledWith(), 1001);
    EXPECT_TRUE(link->reconnectScheduled());
}

TEST_F(LinkTest, KeptRecordsAndTheRelayThatRefusesThem) {
    connectReady();
    const std::vector<std::uint8_t> record{'r', 'e', 'c'};
    EXPECT_TRUE(link->post(record, std::string("slot-1"), 600));
    EXPECT_TRUE(link->drop("slot-2"));
    EXPECT_TRUE(link->post(record));
    loop.runPending();
    const auto& written = socket().written();
    // The hello is the first of the four, so the records start at index 1.
    ASSERT_EQ(written.size(), 4u);
    // A kept record goes out as the word keep, the key and the number of seconds, each followed by
    // a colon, and then the sealed text. The prefix "keep:slot-1:600:" has 16 characters, which is
    // where the sealed part begins.
    EXPECT_EQ(written[1].rfind("keep:slot-1:600:", 0), 0u);
    EXPECT_EQ(PlayWire(secret).open(written[1].substr(16)), record);
    EXPECT_EQ(written[2], "drop:slot-2");
    EXPECT_EQ(PlayWire(secret).open(written[3]), record);
    // A key that would break the relay's words is refused.
    EXPECT_FALSE(link->post(record, std::string("a:b"), 60));
    EXPECT_FALSE(link->drop(""));

    // The link has used keep and drop on this connection, so a close with 1008 and "invalid" is
    // read as a relay that does not know these words. The link then turns storage off, and it
    // stays off after the reconnect.
    socket().fail(platform::Error("closed"), 0, 1008, std::string("invalid"));
    EXPECT_EQ(link->fault(), LinkIssue::legacy);
    EXPECT_FALSE(link->storage());
    loop.advance(1);
    socket().deliver("ready");
    loop.runPending();
    // False means the record was not kept. It is sent all the same, without the keep words, so
    // members who are present still get it.
    EXPECT_FALSE(link->post(record, std::string("slot-1"), 600));
    EXPECT_FALSE(link->drop("slot-1"));
    loop.runPending();
    EXPECT_EQ(PlayWire(secret).open(socket().written().back()), record); // the bare frame still went out
}

// The same close as in the test above, but no keep or drop was written before it. The relay cannot
// have objected to those words, so the cause is channel and storage stays on.
TEST_F(LinkTest, InvalidWithoutAKeptRecordIsAChannelFailure) {
    connectReady();
    socket().fail(platform::Error("closed"), 0, 1008, std::string("invalid"));
    EXPECT_EQ(link->fault(), LinkIssue::channel);
    EXPECT_TRUE(link->storage());
}

// For a managed pair "access" asks for a refresh without making the link ready, and "ready" asks
// for one as well, so the count goes from 1 to 2.
TEST_F(LinkTest, ManagedPairWordsAskTheAccountToRefresh) {
    make("wss://account.example/v3");
    int refreshes = 0;
    link->refreshAccount = [&] { ++refreshes; };
    link->start();
    socket().deliver("access");
    loop.runPending();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(link->ready());
    socket().deliver("ready");
    loop.runPending();
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(link->ready());

    // On a plain room the same words mean nothing.
    make();
    // The new link needs the callback too; otherwise an unchanged count would prove nothing.
    link->refreshAccount = [&] { ++refreshes; };
    link->start();
    socket().deliver("access");
    socket().deliver("pong");
    loop.runPending();
    EXPECT_EQ(refreshes, 2);
}

// The addresses are derived from the socket's: wss becomes https and ws becomes http, host and
// port stay, and the query is dropped. A v3 address keeps its path in front of "connection", while
// for v2 the path is replaced.
TEST_F(LinkTest, DiagnosticEndpointsFollowTheSocketsHost) {
    make("wss://account.example/v3?x=1");
    EXPECT_EQ(link->healthURL(), "https://account.example/health");
    const auto request = link->diagnosticRequest();
    EXPECT_EQ(request.url, "https://account.example/v3/connection");
    // Shorter than the 15 s that the socket's own request is given.
    EXPECT_EQ(request.timeout, 8);
    EXPECT_EQ(request.headers[0].second, "Bearer ticket-1");
    EXPECT_EQ(request.headers[1], (std::pair<std::string, std::string>{"X-Meadow", link->room()}));
    make("ws://127.0.0.1:8080/v2");
    EXPECT_EQ(link->diagnosticRequest().url, "http://127.0.0.1:8080/connection");
}

} // namespace
} // namespace fernlow::circle::testing
