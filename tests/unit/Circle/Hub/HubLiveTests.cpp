/*
 * Exercises the open link: what the hub sends when it becomes ready, and how the partner's frames
 * change snapshot, ledger, scenes and stored pair. A RoomPeer built from the same live secret
 * plays the other side; its frames are delivered to the scripted socket and take effect when the
 * loop runs. Pairs and groups share the link but differ behind it, since a group's member records
 * go to its store and a pair's presence is kept by the hub itself. Other tests close, fail or lock
 * the link and watch the presence, the flock room and the reconnecting state.
 */
#include "unit/Circle/Hub/HubFixture.h"

#include "Records/FlockRoom.h"

namespace fernlow::circle {
namespace {

using Kind = PlayEvent::Kind;
using testing::HubTest;
using testing::RoomPeer;

class HubLiveTest : public HubTest {
protected:
    // A pair on a ready link; the partner is "iris" unless the user is the guest.
    void inPair(bool joined = true) {
        // The pair needs its final secret before the peer is made, because both sides derive their
        // room from it. Passing false leaves the invitation open.
        p = pair(true, joined);
        make().activatePair(p);
        ready();
        partner = RoomPeer{"iris", p.liveSecret()};
    }
    void hear(const PlayEvent& e) {
        // Delivery alone is not enough; the loop has to run before the hub's state can be checked.
        socket().deliver(partner.frame(e, now()));
        loop.runPending();
    }
    // The kept records the link wrote under a key.
    std::vector<RelayRecord> kept(const std::string& key, const std::string& secret) {
        std::vector<RelayRecord> out;
        const std::string prefix = "keep:" + key + ":";
        for (const std::string& text : socket().written()) {
            if (text.rfind(prefix, 0) != 0) continue;
            // One more field stands between the key and the sealed frame. For keep:K:60:abc the
            // prefix is 7 characters long, the next colon sits at 9, and the frame is abc.
            const std::string frame = text.substr(text.find(':', prefix.size()) + 1);
            const auto plain = PlayWire(secret).open(frame);
            // Frames that do not open with this secret are passed over, so the result holds just
            // the records a holder of the secret could read.
            if (!plain) continue;
            if (auto record = RelayRecord::decode(std::string(plain->begin(), plain->end()))) out.push_back(*record);
        }
        return out;
    }

    Pairing p;
    RoomPeer partner;
};

TEST_F(HubLiveTest, AReadyPairLinkKeepsTheOwnRecordForThePartner) {
    inPair();
    const auto records = kept(RelayRecord::memberSlot(hub->live()->room(), "daisy"), p.liveSecret());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::get<RelayRecord::Member>(records[0].body).member.id, "daisy");
    // Reports the status again on a link that is already ready. The count must stay at one, or the
    // own record would be kept anew on each report.
    hub->live()->statusChanged();
    loop.runPending();
    EXPECT_EQ(kept(RelayRecord::memberSlot(hub->live()->room(), "daisy"), p.liveSecret()).size(), 1u)
        << "a second ready report runs the one-time steps once";
}

TEST_F(HubLiveTest, ThePartnersFirstPresenceCompletesAnInvitation) {
    inPair(false);
    ASSERT_FALSE(hub->pairing()->joined());
    EXPECT_FALSE(hub->snapshot().flock) << "no shared flock before the partner comes";
    // A hello is the first sign of the partner. It turns the invitation into a joined pair, in
    // memory and in duo.v2.
    hear(partner.event(Kind::hello));
    EXPECT_TRUE(hub->pairing()->joined());
    EXPECT_FALSE(hub->pairing()->invite);
    const auto data = defaults.data("duo.v2");
    ASSERT_TRUE(data);
    // The stored copy must lose its invite as well, or a restart would bring the open invitation
    // back.
    EXPECT_EQ(Pairing::fromJson(nlohmann::json::parse(data->begin(), data->end())).value().invite, std::nullopt);
    EXPECT_EQ(play->peerSet, std::set<std::string>{"iris"});
    const CircleMember* mate = hub->snapshot().member("iris");
    ASSERT_NE(mate, nullptr);
    EXPECT_EQ(mate->name, "Partner");
    EXPECT_EQ(mate->presence, CircleMember::Presence::active);
    EXPECT_EQ(mate->flower, 1);
}

TEST_F(HubLiveTest, APartnerLastSeenActiveKeepsAGraceAfterTheLinkReturns) {
    inPair();
    hear(partner.event(Kind::hello));
    ASSERT_EQ(hub->snapshot().member("iris")->presence, CircleMember::Presence::active);
    // Closing the link says nothing about the partner, so the last known presence stands.
    hub->closeLive(0);
    EXPECT_EQ(hub->snapshot().member("iris")->presence, CircleMember::Presence::active)
        << "a joined pair keeps the partner's last presence while its link is down";
    hub->openLive(p.liveSecret());
    ready();
    EXPECT_EQ(hub->snapshot().member("iris")->presence, CircleMember::Presence::active);
    // The link is ready again but the partner stays silent. Once readyGrace has passed, with half
    // a second to spare, silence is taken as asleep.
    loop.advance(CircleHub::readyGrace + 0.5);
    EXPECT_EQ(hub->snapshot().member("iris")->presence, CircleMember::Presence::asleep);
}

TEST_F(HubLiveTest, APartnerWhoLeavesIsAsleepAtOnce) {
    inPair();
    hear(partner.event(Kind::hello));
    // An explicit bye needs no grace period, unlike a partner who merely falls silent.
    hear(partner.event(Kind::bye));
    EXPECT_EQ(hub->snapshot().member("iris")->presence, CircleMember::Presence::asleep);
}

TEST_F(HubLiveTest, LiveMoodsAndTapsReachTheLedgerAndTheScenes) {
    inPair();
    PlayEvent mood = partner.event(Kind::mood);
    mood.mood = CircleMember::Mood::happy;
    hear(mood);
    EXPECT_EQ(hub->liveMoods().at("iris"), CircleMember::Mood::happy);
    EXPECT_EQ(hub->snapshot().member("iris")->mood, CircleMember::Mood::happy);

    // Addressed to rose, while the user is daisy, so the ledger must stay empty.
    PlayEvent elsewhere = partner.event(Kind::tap, "rose");
    hear(elsewhere);
    EXPECT_TRUE(hub->ledger()->incoming().empty()) << "a tap for someone else is not the user's";
    PlayEvent tap = partner.event(Kind::tap, "daisy");
    tap.touch = "abcdefabcdef";
    hear(tap);
    // The size is exactly one because the tap for rose was not recorded; the same tap also counts
    // as one unopened visit.
    EXPECT_EQ(hub->ledger()->incoming().size(), 1u);
    EXPECT_EQ(hub->unopenedVisits(), 1);
    ASSERT_FALSE(play->received.empty());
    EXPECT_EQ(play->received.back().first.kind, Kind::tap) << "the events reach the scenes";
}

TEST_F(HubLiveTest, HandwritingOutsideAPairIsDropped) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    ready();
    auto* store = dynamic_cast<RelayBackend*>(hub->backend());
    // Makes p-aa a known member first. Otherwise the note could be dropped for coming from a
    // stranger, and the test would prove nothing about handwriting.
    store->heard(*RelayRecord{RelayRecord::Member{member("p-aa", now())}}.encoded());
    hub->refresh();
    loop.runPending();
    RoomPeer friendly{"p-aa", keep.liveSecret()};
    socket().deliver(friendly.frame(friendly.event(Kind::hello), now()));
    PlayEvent note = friendly.event(Kind::lick, keep.me);
    note.visitReason = VisitReason::hello;
    note.handwriting = std::vector<std::uint8_t>{1, 0, 0, 0};
    // Measured after the hello, so the comparison covers the note alone. The note is addressed to
    // the user, which leaves the handwriting as the reason to drop it.
    const auto before = play->received.size();
    socket().deliver(friendly.frame(note, now()));
    loop.runPending();
    EXPECT_EQ(play->received.size(), before);
}

TEST_F(HubLiveTest, AGroupsRecordsGoToItsStoreNeverToThePartnerRecord) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    ready();
    RoomPeer friendly{"p-aa", keep.liveSecret()};
    // Sent through the socket on purpose: the hub has to route it to the group's store and not
    // treat the sender as a pair's partner.
    socket().deliver(friendly.record(RelayRecord{RelayRecord::Member{member("p-aa", now())}}));
    loop.runPending();
    EXPECT_FALSE(hub->duoPeer());
    EXPECT_TRUE(hub->snapshot().member("p-aa")) << "the store's news refreshes the snapshot";
}

TEST_F(HubLiveTest, TheFlockRoomIsKeptForTheSameRoom) {
    inPair();
    const auto room = hub->flock();
    ASSERT_TRUE(room);
    hub->closeLive(0);
    hub->openLive(p.liveSecret());
    // The same secret gives the same room, so the flock object is reused across a reopened link.
    // The unrelated secret below gives a different one.
    EXPECT_EQ(hub->flock(), room);
    hub->closeLive(0);
    hub->openLive("duo/" + Uuid::random().text());
    EXPECT_NE(hub->flock(), room);
}

TEST_F(HubLiveTest, NothingOpensWhileLockedAndNothingCountsAsReconnecting) {
    inPair();
    hub->setLocked(true);
    EXPECT_FALSE(hub->live());
    // Even a direct call with the right secret must not open a link while locked.
    hub->openLive(p.liveSecret());
    EXPECT_FALSE(hub->live());
    hub->noteConnection();
    // A link closed by the lock is intended, so no time of disconnection is noted and no
    // reconnecting state can follow from it.
    EXPECT_FALSE(hub->disconnectedSince());
    EXPECT_FALSE(play->transmitter) << "the scenes stop transmitting with the link";
}

TEST_F(HubLiveTest, ADownLinkShowsReconnectingAfterTheRecheck) {
    inPair();
    const int before = changes;
    // Unlike a lock, a failing socket does count as a lost connection. The time is noted at once,
    // and after 4.5 seconds the state shows in the hub and in TouchFeed, with a change reported.
    socket().fail();
    loop.runPending();
    ASSERT_TRUE(hub->disconnectedSince());
    loop.advance(4.5);
    EXPECT_TRUE(hub->reconnecting());
    EXPECT_TRUE(TouchFeed::reconnecting());
    EXPECT_GT(changes, before);
}

TEST_F(HubLiveTest, AnAccountPairOpensOnlyForTheAccountsRoom) {
    make().switchAccount(std::string("acct-1"));
    account->signedIn = true;
    Pairing managed = pair(true);
    managed.managed = true;
    hub->activatePair(managed);
    EXPECT_FALSE(hub->live()) << "the latest reply names no room";
    // The account now names the pair's own secret as its room, which is what permits the link to
    // open.
    account->room = managed.secret;
    hub->openLive(managed.liveSecret());
    EXPECT_TRUE(hub->live());
}

} // namespace
} // namespace fernlow::circle
