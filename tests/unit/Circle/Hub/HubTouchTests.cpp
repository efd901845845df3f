/*
 * Checks how touches travel between the hub, the scene's play port, the ledger and the socket. A
 * poke on a live peer is sent as play events, while one on somebody offline is only played
 * locally; both are entered in the ledger, which is later flushed as thread records that the relay
 * is asked to keep. In the other direction, a thread that is heard shows up in TouchFeed and as a
 * visitor. Tests on a pair start with inPair(), which needs the partner's hello before iris counts
 * as live.
 */
#include "unit/Circle/Hub/HubFixture.h"

namespace fernlow::circle {
namespace {

using Kind = PlayEvent::Kind;
using testing::HubTest;
using testing::RoomPeer;

class HubTouchTest : public HubTest {
protected:
    // Leaves the hub as daisy with iris live. The order matters: the link has to be ready before
    // the hello is delivered, and the partner seals with the pair's live secret so that the link
    // can open it. The assertion at the end leaves only this helper, not the test that called it.
    void inPair() {
        p = pair(true);
        make().start();
        hub->activatePair(p);
        ready();
        partner = RoomPeer{"iris", p.liveSecret()};
        socket().deliver(partner.frame(partner.event(Kind::hello), now()));
        loop.runPending();
        ASSERT_TRUE(play->peerSet.contains("iris"));
    }
    // Counts the texts on the current socket that store the thread from daisy to iris; play events
    // and other writes lack the prefix. It dereferences live(), so it cannot be used while the hub
    // is locked.
    std::size_t threadRecords() {
        const std::string prefix = "keep:" + RelayRecord::nudgeSlot(hub->live()->room(), "daisy", "iris") + ":";
        std::size_t count = 0;
        // rfind with position 0 matches only at the start of the text, and the comparison adds 1
        // or 0.
        for (const std::string& text : socket().written()) count += text.rfind(prefix, 0) == 0;
        return count;
    }

    Pairing p;
    RoomPeer partner;
};

TEST_F(HubTouchTest, APokeOnALivePeerGoesDownThenTapWithOneToken) {
    inPair();
    hub->poke("iris");
    ASSERT_EQ(play->sent.size(), 2u);
    EXPECT_EQ(play->sent[0].kind, Kind::down);
    EXPECT_EQ(play->sent[1].kind, Kind::tap);
    // The shared token ties the press and the tap together as one gesture.
    EXPECT_EQ(play->sent[0].token, play->sent[1].token);
    ASSERT_TRUE(play->sent[1].touch);
    EXPECT_EQ(play->sent[1].touchN, 1);
    EXPECT_EQ(hub->ledger()->outgoing().at(*play->sent[1].touch).live, true);
}

TEST_F(HubTouchTest, ABurstOfPokesMakesOneThreadRecord) {
    inPair();
    loop.advance(1); // the flushes the ready link asked for have run
    // The baseline is taken after those flushes, so the difference below comes from the burst
    // alone.
    const std::size_t before = threadRecords();
    // Five pokes 0.05 s apart take 0.25 s in all; after one more flush delay they must have gone
    // out as a single record, with nothing left to write.
    for (int i = 0; i < 5; ++i) {
        hub->poke("iris");
        loop.advance(0.05);
    }
    loop.advance(CircleHub::flushDelay);
    EXPECT_EQ(threadRecords(), before + 1);
    EXPECT_TRUE(hub->ledger()->dirty().empty());
}

TEST_F(HubTouchTest, NothingIsWrittenWhileLocked) {
    inPair();
    loop.advance(1);
    // Locking takes the live link away, as the last check shows, so even an explicit flush has
    // nowhere to write and the touch stays pending.
    hub->setLocked(true);
    hub->sceneTouch("iris");
    hub->flushTouches();
    EXPECT_FALSE(hub->ledger()->pending().empty());
    EXPECT_FALSE(hub->live());
}

TEST_F(HubTouchTest, APokeOnSomeoneOfflinePlaysLocallyAndFlushesAtOnce) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    // The link was never made ready and p-aa has said no hello, so no event is sent; the scene
    // plays the poke from the own id to p-aa.
    hub->poke("p-aa");
    ASSERT_EQ(play->locals.size(), 1u);
    EXPECT_EQ(play->locals[0], std::make_pair(keep.me, std::string("p-aa")));
    EXPECT_TRUE(play->sent.empty());
    EXPECT_EQ(play->friendActions, 1);
    EXPECT_EQ(hub->ledger()->pending().size(), 1u) << "the store cannot take it before the link is ready";
    hub->poke(keep.me);
    EXPECT_EQ(play->locals.size(), 1u) << "no poke on oneself";
}

TEST_F(HubTouchTest, AGroupWritesTheThreadThroughItsStore) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    ready();
    loop.advance(1);
    hub->poke("p-aa");
    loop.runPending();
    // The slot is built from the room, the sender and the receiver in that order, and the room is
    // derived from the group's live secret.
    const std::string prefix =
        "keep:" + RelayRecord::nudgeSlot(PlayWire(keep.liveSecret()).room(), keep.me, "p-aa") + ":86400:";
    std::size_t kept = 0;
    for (const std::string& text : socket().written()) kept += text.rfind(prefix, 0) == 0;
    EXPECT_EQ(kept, 1u);
    EXPECT_TRUE(hub->ledger()->dirty().empty());
}

TEST_F(HubTouchTest, TheLedgerIsKeptApartFromTheSettingsAndMovesThereOnce) {
    // As an older version left it: in the settings, under the membership's old name.
    const RelayKeep keep = group();
    // No separate ledger store is set yet, so this hub saves to the settings and yields a genuine
    // saved ledger to move.
    make().enterRelay(keep);
    ASSERT_TRUE(hub->ledgerScope());
    const std::string key = "touch.v1." + *hub->ledgerScope();
    hub->ledger()->tap("p-aa", now());
    hub->ledger()->flush();
    const auto older = defaults.object(key);
    ASSERT_TRUE(older);
    hub.reset();
    // The saved value is put back under the name built from the secret's text and its current key
    // is removed, so the next hub can find the ledger only under the old name.
    defaults.remove(key);
    defaults.set("touch.v1.relay." + keep.secret.text(), *older);

    platform::MemoryDefaults own;
    // Has to be set before make(), which builds the hub that is to use it.
    ledgerStore = &own;
    make().enterRelay(keep);
    EXPECT_EQ(own.object(key), older) << "moved over whole";
    EXPECT_EQ(hub->ledger()->outgoing().size(), 1u);
    for (const std::string& settingsKey : defaults.keys()) {
        EXPECT_NE(settingsKey.rfind("touch.v1.", 0), 0u) << settingsKey;
    }

    // A further tap changes the saved value, which shows which of the two stores is now written
    // to.
    hub->ledger()->tap("p-bb", now());
    hub->ledger()->flush();
    EXPECT_NE(own.object(key), older) << "saved where it now lives";
    EXPECT_FALSE(defaults.object(key)) << "and not in the settings";

    hub->forget(false, false, false);
    EXPECT_FALSE(own.object(key)) << "forgetting the group erases it there";
    // `own` is a local and is destroyed before the fixture's members, so the hub that uses it has
    // to go first.
    hub.reset();
}

TEST_F(HubTouchTest, ATapBackOnAnUnknownTouchDoesNothing) {
    inPair();
    const auto sent = play->sent.size();
    const auto actions = play->friendActions;
    hub->tapBack("iris", "nothing-here");
    EXPECT_EQ(play->sent.size(), sent);
    EXPECT_EQ(play->friendActions, actions);
}

TEST_F(HubTouchTest, AReceivedThreadShowsDewsAndMoments) {
    inPair();
    TouchThread thread;
    thread.from = "iris";
    thread.to = "daisy";
    Touch touch;
    touch.id = "aaaabbbbcccc";
    touch.from = "iris";
    touch.to = "daisy";
    touch.at = touch.last = now();
    thread.touches.push_back(touch);
    // TouchFeed is static and may already hold moments, so the test compares with the count from
    // before.
    const auto moments = TouchFeed::moments().size();
    hub->heardThread(thread);
    ASSERT_EQ(TouchFeed::dews().size(), 1u);
    EXPECT_EQ(TouchFeed::dews()[0].friendId, "iris");
    EXPECT_GT(TouchFeed::moments().size(), moments);
    EXPECT_EQ(TouchFeed::moments().back().kind, TouchMoment::Kind::arrived);
    ASSERT_EQ(hub->visitors().size(), 1u);
    EXPECT_EQ(hub->visitors()[0].member.id, "iris");
    // Opened through the hook the scene would call, after which the visit no longer counts as
    // unopened.
    play->hooks.openDew("iris");
    EXPECT_EQ(hub->unopenedVisits(), 0);
}

TEST_F(HubTouchTest, ReadReceiptsAreOnUntilTurnedOff) {
    make();
    EXPECT_TRUE(hub->readReceipts());
    hub->setReadReceipts(false);
    EXPECT_EQ(defaults.boolean("touch.readReceipts"), false);
    EXPECT_FALSE(hub->readReceipts());
}

TEST_F(HubTouchTest, VisitsAndNotesNeedAPartnerWhoReadsThem) {
    inPair();
    EXPECT_TRUE(hub->canSendVisit("iris")) << "the partner's block lists lick2";
    ASSERT_TRUE(hub->writingPartner());
    EXPECT_TRUE(hub->sendDrawing({1, 1, 0, 0}, "iris"));
    // Only the partner can be written to; in this pair that is iris.
    EXPECT_FALSE(hub->sendDrawing({1, 1, 0, 0}, "rose"));

    // A second hello under the same id replaces what the hub knew of iris. This one lists only
    // "ack", so visits and notes are closed again.
    RoomPeer old{"iris", p.liveSecret()};
    LinkFeatures plain = LinkFeatures::ours();
    plain.supports = std::vector<std::string>{"ack"};
    socket().deliver(old.frame(old.event(Kind::hello), now(), plain));
    loop.runPending();
    EXPECT_FALSE(hub->canSendVisit("iris"));
    EXPECT_FALSE(hub->writingPartner());
}

TEST_F(HubTouchTest, NoWritingPartnerOutsideAPair) {
    make().enterRelay(group());
    EXPECT_FALSE(hub->writingPartner());
    EXPECT_FALSE(hub->sendDrawing({1, 1, 0, 0}, "p-aa"));
}

TEST_F(HubTouchTest, TheScenesHooksReachTheHub) {
    inPair();
    ASSERT_TRUE(play->hooks.touch);
    const auto touch = play->hooks.touch("iris");
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->count, 1);
    // The mood set in the scene reaches the hub and is also saved in the settings, as text.
    play->hooks.myMood(CircleMember::Mood::tired);
    EXPECT_EQ(hub->mood(), CircleMember::Mood::tired);
    EXPECT_EQ(defaults.string("circle.mood"), "tired");
}

} // namespace
} // namespace fernlow::circle
