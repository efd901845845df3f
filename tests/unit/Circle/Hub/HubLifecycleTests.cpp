/*
 * Follows a hub from start to quit: restoring stored memberships, reacting to lock, sleep and
 * wake, publishing the member record, and saying goodbye. Tests plant records in the defaults
 * before start, or enter a group or pair directly, and then move the loop's clock by hand. Groups
 * publish records through their link and backend, while a pair leaves published() empty. Counts of
 * sent texts are taken after the link has settled and compared as differences, because opening a
 * link already sends some.
 */
#include "unit/Circle/Hub/HubFixture.h"

namespace fernlow::circle {
namespace {

using Kind = PlayEvent::Kind;
using testing::HubTest;
using testing::RoomPeer;

class HubLifecycleTest : public HubTest {
protected:
    // Plants a group the way the hub stores it, as JSON bytes in the defaults. The default key is
    // the signed-out one; an account's group has .web. and the account id appended. Call it before
    // start(), which does the restoring.
    void storeGroup(const RelayKeep& keep, const std::string& key = "circle.relay.v1") {
        const std::string text = keep.toJson().dump();
        defaults.set(key, platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    }
    void storePair(const Pairing& p) {
        const std::string text = p.toJson().dump();
        defaults.set("duo.v2", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    }
    // The own member records the group's link asked the relay to keep.
    std::size_t ownRecords(const RelayKeep& keep) {
        // The room comes from the live secret and the slot from room and member id, so records of
        // other members do not match. The last colon ends the slot name, which keeps a longer name
        // from matching.
        const std::string prefix = "keep:" + RelayRecord::memberSlot(PlayWire(keep.liveSecret()).room(), keep.me) + ":";
        std::size_t count = 0;
        // Earlier sockets are included, so the count survives a link that was closed and opened
        // again.
        for (const auto& task : sockets->tasks()) {
            for (const std::string& text : task->written()) count += text.rfind(prefix, 0) == 0;
        }
        return count;
    }
};

TEST_F(HubLifecycleTest, StartRestoresOnceAndPrefersTheGroupOverICloud) {
    const RelayKeep keep = group();
    storeGroup(keep);
    // Both kinds of group are stored, and the iCloud one would leave a problem text if it were
    // tried.
    defaults.set("circle.zone", platform::DefaultsValue("Pasture"));
    make().start();
    EXPECT_TRUE(hub->isStarted());
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    EXPECT_FALSE(hub->problem()) << "the iCloud pasture is not tried";
    // The second start must not restore again, which would show up as another socket.
    const auto tasks = sockets->tasks().size();
    hub->start();
    EXPECT_EQ(sockets->tasks().size(), tasks);
}

TEST_F(HubLifecycleTest, AnAccountScopeAtStartSkipsTheSignedOutPair) {
    // The pair is stored for the signed-out user and the group for acct-1. With the account's
    // scope active, start must find the group and pass over duo.v2.
    storePair(pair(true));
    const RelayKeep keep = group();
    storeGroup(keep, "circle.relay.v1.web.acct-1");
    make().switchAccount(std::string("acct-1"));
    // Clears what is active but leaves the stored group, so start() has to read it back.
    hub->forget(true, true, true);
    hub->start();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    EXPECT_FALSE(hub->pairing());
}

TEST_F(HubLifecycleTest, QuittingInAPairPublishesNothingAndDoesNotWait) {
    make().activatePair(pair(true));
    ready();
    // Taken before the goodbye, since live() is empty afterwards. Either a finish or a cancel
    // counts as stopped.
    auto& task = socket();
    hub->goodbye();
    EXPECT_FALSE(hub->live());
    EXPECT_TRUE(task.finished() || task.cancelledWith()) << "the link was stopped";
    EXPECT_FALSE(hub->published());
}

TEST_F(HubLifecycleTest, QuittingWritesTheLedgersWaitingChanges) {
    const RelayKeep keep = group();
    make().enterRelay(keep);
    ASSERT_TRUE(hub->ledgerScope());
    // The ledger stores under a key built from the membership's scope, so the key has to be worked
    // out while the group is active.
    const std::string key = "touch.v1." + *hub->ledgerScope();
    hub->ledger()->tap("p-aa", now());
    EXPECT_FALSE(defaults.data(key)) << "the write waits to be coalesced";
    hub->goodbye();
    EXPECT_TRUE(defaults.data(key)) << "nothing waits past the quit";
}

TEST_F(HubLifecycleTest, QuittingInAGroupWithoutALinkFailsTheLastRecordAtOnce) {
    make().enterRelay(group());
    // With the link closed nobody can carry the last record. The failure must be visible right
    // after goodbye(), with no loop run in between.
    hub->closeLive(0);
    hub->goodbye();
    EXPECT_TRUE(hub->publishFailed());
    EXPECT_TRUE(hub->screensAsleep());
}

TEST_F(HubLifecycleTest, TheLastWordGoesOutBeforeTheLinkCloses) {
    const RelayKeep keep = group();
    make().enterRelay(keep);
    ready();
    loop.advance(1);
    // Going to sleep publishes first and closes second. In the reverse order the asleep presence
    // would have no link to travel on.
    hub->setScreensAsleep(true);
    EXPECT_FALSE(hub->live());
    ASSERT_TRUE(hub->published());
    EXPECT_EQ(hub->published()->presence, CircleMember::Presence::asleep);
    EXPECT_FALSE(hub->publishFailed());
    hub->setScreensAsleep(false);
    EXPECT_TRUE(hub->live()) << "waking opens the group's link again";
}

TEST_F(HubLifecycleTest, SystemEventsLockAndUnlock) {
    make().start();
    // The pair gives the hub a link, so that lock and sleep have something to close and unlock
    // something to reopen.
    hub->activatePair(pair(true));
    events.send(platform::SystemEvents::Event::lock);
    EXPECT_TRUE(hub->locked());
    EXPECT_FALSE(hub->live());
    EXPECT_EQ(hub->connectionState(), ConnectionState::paused);
    events.send(platform::SystemEvents::Event::unlock);
    EXPECT_TRUE(hub->live());
    events.send(platform::SystemEvents::Event::sleep);
    EXPECT_TRUE(hub->screensAsleep());
    EXPECT_FALSE(hub->live());
}

TEST_F(HubLifecycleTest, PublicationsWithinTheDelayFoldIntoOne) {
    const RelayKeep keep = group();
    make().enterRelay(keep);
    ready();
    // Lets the records sent on opening go out first, so the baseline below holds still.
    loop.advance(2);
    const std::size_t before = ownRecords(keep);
    hub->publishSoon();
    // The second request comes 0.3 seconds after the first and falls into the same delay. One
    // record follows, and it carries Hazel because the content is read when the publication runs.
    loop.advance(0.3);
    hub->setName("Hazel");
    hub->publishSoon();
    loop.advance(1);
    EXPECT_EQ(ownRecords(keep), before + 1);
    EXPECT_EQ(hub->published()->name, "Hazel") << "the state at the time it runs";
}

TEST_F(HubLifecycleTest, TheHeartbeatRepublishesWhenTheUserGoesAway) {
    const RelayKeep keep = group();
    make().start();
    hub->enterRelay(keep);
    ready();
    loop.advance(2);
    const std::size_t before = ownRecords(keep);
    // The user counts as away at 301 idle seconds. One presence period lets the heartbeat notice,
    // and the extra second lets the record go out.
    idle = 301.0;
    loop.advance(CircleHub::presencePeriod);
    loop.advance(1);
    EXPECT_EQ(ownRecords(keep), before + 1);
    EXPECT_EQ(hub->published()->presence, CircleMember::Presence::away);
}

TEST_F(HubLifecycleTest, APairNeitherPublishesNorPolls) {
    make().activatePair(pair(true));
    // A pair has no store to poll, so the timer is absent, and even explicit publish and refresh
    // calls leave published() empty.
    EXPECT_FALSE(hub->hasPollTimer());
    hub->publishNow();
    hub->refresh();
    loop.runPending();
    EXPECT_FALSE(hub->published());
}

TEST_F(HubLifecycleTest, ANewcomerInAGroupHearsAHello) {
    const RelayKeep keep = group();
    make().enterRelay(keep);
    ready();
    // Counts the hello envelopes sent under the group's secret. The link may have greeted already,
    // so the test compares before and after.
    const auto hellos = [&] {
        std::size_t count = 0;
        for (const auto& e : envelopes(keep.liveSecret())) count += e.event.kind == Kind::hello;
        return count;
    };
    loop.advance(1);
    const std::size_t before = hellos();
    auto* store = dynamic_cast<RelayBackend*>(hub->backend());
    // Feeds the newcomer's record straight into the group's store, without passing through the
    // socket.
    store->heard(*RelayRecord{RelayRecord::Member{member("p-aa", now())}}.encoded());
    loop.advance(1);
    EXPECT_EQ(hellos(), before + 1);
}

TEST_F(HubLifecycleTest, AGoneGroupIsForgottenWithItsText) {
    make().enterRelay(group(false));
    auto* store = dynamic_cast<RelayBackend*>(hub->backend());
    // The info record naming p-owner comes first, then the closing record with the same id. The
    // next refresh finds the group gone, forgets the keep and leaves the text for the user.
    store->heard(*RelayRecord{RelayRecord::Info{"p-owner", "Hill", 1}}.encoded());
    store->heard(*RelayRecord{RelayRecord::Closed{"p-owner"}}.encoded());
    hub->refresh();
    loop.runPending();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    EXPECT_EQ(hub->problem(), "This shared pasture is gone");
    EXPECT_FALSE(hub->relayKeep());
}

} // namespace
} // namespace fernlow::circle
