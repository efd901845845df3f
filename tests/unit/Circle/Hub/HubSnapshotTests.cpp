/*
 * Checks the snapshot a hub builds of its circle and what it derives from it: the order of
 * members, names, flowers, presence, the newest nudge and the state of the link. Most tests enter
 * a group through inGroup(), which feeds records straight into the hub's store, so the link is
 * never made ready there. Time moves only when a test advances the loop, which makes ages and
 * limits exact. Results are read from the hub itself or from the static CircleFeed, to which the
 * hub posts.
 */
#include "unit/Circle/Hub/HubFixture.h"

#include "Records/FlockRoom.h"

namespace fernlow::circle {
namespace {

using testing::HubTest;

class HubSnapshotTest : public HubTest {
protected:
    // A relay group whose store has heard these members; the hub has fetched them.
    void inGroup(const std::vector<CircleMember>& others, RelayKeep keep = {}) {
        // An empty `me` marks the default argument; a test that needs its own id or secret passes
        // a filled keep, which is used as it is.
        if (keep.me.empty()) keep = group();
        make().enterRelay(keep);
        for (const CircleMember& other : others) {
            store()->heard(*RelayRecord{RelayRecord::Member{other}}.encoded());
        }
        // What the store has heard shows up in the hub only after a refresh and a run of the loop.
        hub->refresh();
        loop.runPending();
    }
    // Null when the backend is not a relay one. The callers dereference it unchecked, so it is for
    // use after inGroup().
    RelayBackend* store() const { return dynamic_cast<RelayBackend*>(hub->backend()); }
};

TEST_F(HubSnapshotTest, MembersAreOrderedByIdWithTheOwnRecordOnceAmongThem) {
    // Carries the own id under another name. The members go in as p-zz, own, p-aa and must come
    // out sorted, with the own id first because digits sort before letters, and with this record's
    // name ignored.
    CircleMember impostor = member("p-0123456789ab", now(), "Not me");
    inGroup({member("p-zz", now()), impostor, member("p-aa", now())});
    const CircleSnapshot& snapshot = CircleFeed::snapshot();
    ASSERT_EQ(snapshot.me, "p-0123456789ab");
    std::vector<std::string> ids;
    for (const CircleMember& m : snapshot.members) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"p-0123456789ab", "p-aa", "p-zz"}));
    EXPECT_EQ(snapshot.member("p-0123456789ab")->name, "Sheep89ab") << "the own record comes from the hub";
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    {
        // Both names end in 89ab, the last four characters of the own id; the word before them
        // follows the language in force when name() is called.
        scene::AppLanguage::Override chinese{"zh-Hans"};
        EXPECT_EQ(hub->name(), "小羊89ab");
    }
}

TEST_F(HubSnapshotTest, LeavingPostsTheEmptySnapshotOnceAndThenNothing) {
    inGroup({member("p-aa", now())});
    const int before = changes;
    hub->forget(true, true, false);
    EXPECT_EQ(CircleFeed::snapshot(), CircleSnapshot::empty());
    EXPECT_GT(changes, before);
    // Taken after leaving, so the two rebuilds are measured alone: an unchanged snapshot must
    // neither raise the revision nor notify again.
    const auto revision = CircleFeed::revision();
    const int after = changes;
    hub->rebuild();
    hub->rebuild();
    EXPECT_EQ(CircleFeed::revision(), revision);
    EXPECT_EQ(changes, after);
}

TEST_F(HubSnapshotTest, ADownLinkKeepsOthersFromDriftingOffline) {
    const double dropped = now();
    // The record is 1400 s old at the start and ages by one presence period and 300 s more, so it
    // is over 1700 s old at the check.
    inGroup({member("p-aa", dropped - 1400)});
    loop.advance(CircleHub::presencePeriod); // the heartbeat finds the expected link down
    ASSERT_TRUE(hub->disconnectedSince());
    loop.advance(300);
    const CircleMember* other = hub->snapshot().member("p-aa");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isOffline(now())) << "a member 1700 s behind stays online while the own link is down";
    EXPECT_TRUE(hub->reconnecting());
}

TEST_F(HubSnapshotTest, ReconnectingStartsJustAfterFourSeconds) {
    inGroup({});
    hub->noteConnection();
    ASSERT_TRUE(hub->disconnectedSince());
    // The limit itself does not count: at 4 s after the drop the hub is not yet reconnecting, at
    // 4.001 s it is.
    loop.advance(4);
    EXPECT_FALSE(hub->reconnecting());
    loop.advance(0.001);
    EXPECT_TRUE(hub->reconnecting());
    hub->setLocked(true);
    EXPECT_FALSE(hub->reconnecting()) << "never while locked";
}

TEST_F(HubSnapshotTest, TheMemberWithTheLowerIdKeepsASharedFlower) {
    RelayKeep keep = group(false, "p-bb");
    // The choice is stored under the group's secret before the hub enters. Here p-bb and p-aa both
    // hold flower 2, and since p-aa sorts first, the own choice is removed from the settings.
    defaults.set("touch.flower.relay." + keep.secret.text(), platform::DefaultsValue(std::int64_t{2}));
    CircleMember first = member("p-aa", now());
    first.flower = 2;
    inGroup({first}, keep);
    EXPECT_FALSE(defaults.integer("touch.flower.relay." + keep.secret.text()))
        << "the later id gives its stored choice up";
    CircleMember later = member("p-cc", now());
    later.flower = 2;
    hub->forget(true, true, false);
    keep.me = "p-aa";
    // Stored again because the first half removed it. Now the own id is p-aa against p-cc, so the
    // same clash is won.
    defaults.set("touch.flower.relay." + keep.secret.text(), platform::DefaultsValue(std::int64_t{2}));
    inGroup({later}, keep);
    EXPECT_EQ(hub->myFlower(), 2) << "the first id keeps it";
}

// No flower is stored or chosen here: the host is daisy with flower 0 and the other side iris with
// flower 1, so the two cannot clash.
TEST_F(HubSnapshotTest, APairsFlowersAreFixedByRole) {
    make();
    Pairing host = pair(true);
    hub->activatePair(host);
    EXPECT_EQ(hub->myID(), "daisy");
    EXPECT_EQ(hub->myFlower(), 0);
    hub->forget(true, true, false);
    hub->activatePair(pair(false));
    EXPECT_EQ(hub->myID(), "iris");
    EXPECT_EQ(hub->myFlower(), 1);
}

TEST_F(HubSnapshotTest, TheNewestNudgeToMeNeedsASenderInThePasture) {
    inGroup({member("p-aa", now())});
    const auto hear = [&](const CircleNudge& nudge) {
        store()->heard(*RelayRecord{RelayRecord::Nudge{nudge}}.encoded());
        hub->refresh();
        loop.runPending();
    };
    hear({"n1", "p-aa", "p-0123456789ab", now() - 10});
    // The newest nudge so far, but addressed to someone else, so n1 from 10 s ago is still the
    // answer.
    hear({"n3", "p-aa", "p-other", now()});
    const auto newest = hub->lastNudgeToMe();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->from.id, "p-aa");
    EXPECT_DOUBLE_EQ(newest->at, now() - 10);
    // Newer than n1 (5 s against 10 s ago) and addressed to the own id, but p-gone is no member.
    // The result is then nothing; the hub does not fall back to n1.
    hear({"n2", "p-gone", "p-0123456789ab", now() - 5});
    EXPECT_FALSE(hub->lastNudgeToMe()) << "the newest nudge's sender has left";
}

TEST_F(HubSnapshotTest, PresenceFollowsLockAndIdleOutsideAPair) {
    inGroup({});
    EXPECT_EQ(hub->me()->presence, CircleMember::Presence::active);
    // Presence is worked out when me() is called, so the changed idle time shows without a
    // refresh.
    idle = 301.0;
    EXPECT_EQ(hub->me()->presence, CircleMember::Presence::away);
    idle = std::nullopt;
    EXPECT_EQ(hub->me()->presence, CircleMember::Presence::active) << "unknown idle time counts as present";
    // The lock decides over the idle time, which is still unknown here and would otherwise give
    // active.
    hub->setLocked(true);
    EXPECT_EQ(hub->me()->presence, CircleMember::Presence::asleep);
}

TEST_F(HubSnapshotTest, CompanionKeysExistOnlyWithAScope) {
    inGroup({member("p-aa", now())});
    // The group has two members but there is one key: the own id gets none.
    ASSERT_EQ(hub->companionKeys().size(), 1u);
    // Derived from the membership's secret as before its settings keys were hashed, so the record of days with
    // friends keeps counting under the same keys.
    EXPECT_EQ(hub->companionKeys().at("p-aa"),
              RelayRecord::slot("day.", "relay." + hub->relayKeep()->secret.text() + "/p-aa"));
    EXPECT_TRUE(hub->onlineCompanions().empty()) << "nobody is confirmed on a link that is not ready";
}

} // namespace
} // namespace fernlow::circle
