/*
 * Covers which membership a hub holds, where it is stored, and what replaces or erases it. Groups
 * are stored under a key for the current account scope, while duo.v2 belongs to the signed-out
 * user and a signed-in user's pair lives in memory. Tests switch scopes, activate pairs, feed
 * rooms from the account and forget memberships, then compare the hub's state with the defaults. A
 * pair takes precedence over a group without erasing it. The last tests give the hub unusable
 * records, a missing iCloud or a lock, and check that it stops instead of guessing.
 */
#include "unit/Circle/Hub/HubFixture.h"

namespace fernlow::circle {
namespace {

using testing::HubTest;

class HubMembershipTest : public HubTest {
protected:
    void storePair(const Pairing& p) {
        const std::string text = p.toJson().dump();
        defaults.set("duo.v2", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    }
    // Reads back what the hub saved. An absent record and one that Pairing rejects both give
    // nullopt, but text that is not JSON makes the parser throw.
    std::optional<Pairing> storedPair() const {
        const auto data = defaults.data("duo.v2");
        if (!data) return std::nullopt;
        auto decoded = Pairing::fromJson(nlohmann::json::parse(data->begin(), data->end()));
        if (!decoded) return std::nullopt;
        return decoded.value();
    }
    AccessRoom room(const Pairing& p, bool joined) const {
        // The last value is an expiry in milliseconds. The hub keeps seconds, so 1700000000000 has
        // to appear as 1700000000 in the pairing.
        return AccessRoom{p.secret, p.access, p.host, joined, std::nullopt, 1700000000000.0};
    }
};

TEST_F(HubMembershipTest, EnteringAGroupStoresItPerAccountAndOpensItsLink) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    EXPECT_EQ(hub->relayKeep(), keep);
    EXPECT_TRUE(defaults.data("circle.relay.v1"));
    ASSERT_TRUE(hasSocket()) << "the group's link is opened";
    // The link's room must be the one derived from the group's live secret, or members would sit
    // in different rooms.
    EXPECT_EQ(hub->live()->room(), PlayWire(keep.liveSecret()).room());
    EXPECT_TRUE(hub->hasPollTimer());
    EXPECT_EQ(hub->pollInterval(), 30.0);

    // Changing scope puts the active group aside without deleting its record. The new scope has
    // its own key, and nothing is stored there yet.
    hub->switchAccount(std::string("acct-1"));
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off()) << "the signed-out group is set aside";
    EXPECT_TRUE(defaults.data("circle.relay.v1")) << "and kept";
    EXPECT_FALSE(hub->relayKeep()) << "the account has no group of its own";

    const RelayKeep accounts = group(false, "p-aaaaaaaaaaaa");
    hub->enterRelay(accounts);
    EXPECT_TRUE(defaults.data("circle.relay.v1.web.acct-1"));
    // Back in the signed-out scope, the hub resumes the first group from its record, and the
    // user's id returns with it.
    hub->switchAccount(std::nullopt);
    EXPECT_EQ(hub->relayKeep(), keep) << "signing out resumes the signed-out group";
    EXPECT_EQ(hub->myID(), keep.me);
}

TEST_F(HubMembershipTest, SwitchingToTheSameScopeChangesNothing) {
    make();
    const int before = changes;
    // The hub starts signed out, so this is the scope it already has and no change may be
    // reported.
    hub->switchAccount(std::nullopt);
    EXPECT_EQ(changes, before);
}

TEST_F(HubMembershipTest, WhileSignedInAPairLivesInMemoryOnly) {
    const Pairing mine = pair(true);
    storePair(mine);
    make().switchAccount(std::string("acct-1"));
    const Pairing accounts = pair(false);
    // This pair replaces the active one for the session but must not overwrite the stored pair,
    // which signing out has to find again.
    hub->activatePair(accounts);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
    EXPECT_EQ(storedPair(), mine) << "duo.v2 keeps the signed-out user's pair";
    hub->switchAccount(std::nullopt);
    EXPECT_EQ(hub->pairing(), mine) << "signing out restores it";
}

TEST_F(HubMembershipTest, ARoomFromTheAccountBecomesAManagedPair) {
    make().switchAccount(std::string("acct-1"));
    account->signedIn = true;
    const Pairing base = pair(true);
    // The account has to name this secret as its room, because a managed pair's link opens for no
    // other.
    account->room = base.secret;
    hub->acceptAccess(room(base, true));
    ASSERT_TRUE(hub->pairing());
    EXPECT_EQ(hub->pairing()->managed, true);
    EXPECT_EQ(hub->pairing()->expires, 1700000000.0);
    EXPECT_EQ(hub->myID(), "daisy");
    ASSERT_TRUE(hasSocket());
    // The number of sockets serves as a measure of reopened links: equal means the link was kept,
    // greater means a new one was opened.
    const auto first = sockets->tasks().size();

    hub->acceptAccess(room(base, true));
    EXPECT_EQ(sockets->tasks().size(), first) << "an unchanged room keeps the link";

    AccessRoom renewed = room(base, true);
    // The secret is the same and just the ticket changes. The old link was opened with the old
    // ticket, so a fresh one is needed.
    renewed.access = "new-ticket";
    hub->acceptAccess(renewed);
    EXPECT_GT(sockets->tasks().size(), first) << "a new ticket reopens the link";
    EXPECT_EQ(hub->pairing()->access, "new-ticket");

    // An empty answer means that the account has no room, and a managed pair exists only as long
    // as the account names it.
    hub->acceptAccess(std::nullopt);
    EXPECT_FALSE(hub->pairing()) << "the account's room goes when the account no longer names it";
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
}

TEST_F(HubMembershipTest, AJoinedPairMadeByCodeOutlivesAnAccountWithoutARoom) {
    make();
    // Joined by code, this pair is not managed, so an account without a room has no say over it.
    // The open invitation further down does go.
    hub->activatePair(pair(false, true));
    hub->acceptAccess(std::nullopt);
    EXPECT_TRUE(hub->pairing());
    hub->forget(true, true, false);
    hub->activatePair(pair(true, false));
    hub->acceptAccess(std::nullopt);
    EXPECT_FALSE(hub->pairing()) << "an open invitation goes";
}

TEST_F(HubMembershipTest, AJoinedPairIsNeverReplacedButAnInvitationIs) {
    make();
    const Pairing joined = pair(false, true);
    hub->activatePair(joined);
    // Activating over a joined pair is ignored without notice, so the first pair must still be
    // there.
    hub->activatePair(pair(true, false));
    EXPECT_EQ(hub->pairing(), joined);
    // The joined pair has to be dropped explicitly before an invitation can take its place.
    hub->forget(true, true, false);
    hub->activatePair(pair(true, false));
    const Pairing claimed = pair(false, true);
    hub->activatePair(claimed);
    EXPECT_EQ(hub->pairing(), claimed);
}

TEST_F(HubMembershipTest, APairSetsAGroupAsideAndDetachingReturnsToIt) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    // While the pair is active its mode covers the group's. The keep stays stored, and that is
    // what detachPair() returns to.
    hub->activatePair(pair(true));
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
    EXPECT_EQ(hub->relayKeep(), keep) << "the group stays stored";
    hub->detachPair();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    EXPECT_EQ(hub->myID(), keep.me);
}

TEST_F(HubMembershipTest, ForgettingErasesLocalRecordsOnlyWhenAsked) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    ASSERT_TRUE(hub->ledgerScope());
    const std::string scope = *hub->ledgerScope();
    defaults.set("touch.flower." + scope, platform::DefaultsValue(std::int64_t{3}));
    hub->ledger()->tap("p-aa", now());
    // Lets the saving delay pass so the ledger is really in the defaults; otherwise the checks
    // after forgetting would not show what was preserved.
    loop.advance(TouchLedger::saveDelay); // the ledger's writes are coalesced
    ASSERT_TRUE(defaults.data("touch.v1." + scope));

    // The first argument is keepCloud and the second preserve. With false and true the membership
    // goes but the local records stay.
    hub->forget(false, true, false);
    EXPECT_TRUE(defaults.data("touch.v1." + scope)) << "preserve keeps the ledger";
    EXPECT_TRUE(defaults.integer("touch.flower." + scope));
    EXPECT_FALSE(hub->relayKeep()) << "but keepCloud false still drops the membership";

    hub->enterRelay(keep);
    // With true and false the group is merely set aside, so its records are not erased even though
    // preserve is off.
    hub->forget(true, false, false);
    EXPECT_TRUE(defaults.data("touch.v1." + scope)) << "a group kept aside is not erased";

    hub->enterRelay(keep);
    ready();
    // Readiness and a rebuild make the hub write its flower book, which gives the final forget a
    // third kind of record to erase.
    hub->live()->statusChanged();
    hub->rebuild();
    ASSERT_TRUE(defaults.object("flowers.v1." + scope));
    // With both arguments false, everything stored under the scope goes. Closing the link is part
    // of this and must not save the flower book again.
    hub->forget(false, false, false);
    EXPECT_FALSE(defaults.data("touch.v1." + scope));
    EXPECT_FALSE(defaults.integer("touch.flower." + scope));
    EXPECT_FALSE(defaults.object("flowers.v1." + scope)) << "closing the link does not bring the flower book back";
}

TEST_F(HubMembershipTest, SettingsKeysNameAMembershipByAHashAndOldNamesMoveOnce) {
    const RelayKeep keep = group();
    // The older scope name held the secret in plain text. Ledger and flower are planted under it,
    // so entering the group has something to move.
    const std::string legacy = "relay." + keep.secret.text();
    const std::string ledgerText = R"({"out":[],"inbox":[]})";
    defaults.set("touch.v1." + legacy, platform::DefaultsValue(platform::Data(ledgerText.begin(), ledgerText.end())));
    defaults.set("touch.flower." + legacy, platform::DefaultsValue(std::int64_t{4}));
    make().enterRelay(keep);
    ASSERT_TRUE(hub->ledgerScope());
    const std::string scope = *hub->ledgerScope();
    EXPECT_EQ(scope.find(keep.secret.text()), std::string::npos) << "no key carries the secret";
    // The new scope is a slot derived from the old name, so the same membership finds its settings
    // again without showing its secret.
    EXPECT_EQ(scope, "relay." + RelayRecord::slot("scope.", legacy));
    EXPECT_FALSE(defaults.object("touch.v1." + legacy));
    EXPECT_TRUE(defaults.data("touch.v1." + scope));
    EXPECT_EQ(defaults.integer("touch.flower." + scope), 4) << "moved, not lost";
    // Searches each key in the defaults, not just the two moved ones, for the secret.
    for (const std::string& key : defaults.keys()) {
        EXPECT_EQ(key.find(keep.secret.text()), std::string::npos) << key;
    }
}

TEST_F(HubMembershipTest, AnEmptyTicketIsNeverStoredAndAStoredOneIsInvalid) {
    make();
    RelayKeep keep = group();
    keep.access.clear();
    // Without a ticket the keep cannot be used, so nothing is written under the group's key.
    hub->setRelayKeep(keep);
    EXPECT_FALSE(defaults.object("circle.relay.v1"));
    const std::string text = keep.toJson().dump();
    // Writes the same record past the hub. Finding it there has to count as invalid and ask for
    // pairing, not pass for a working group.
    defaults.set("circle.relay.v1", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    EXPECT_TRUE(hub->invalidRecord());
    EXPECT_EQ(hub->connectionState(), ConnectionState::pairing);
}

TEST_F(HubMembershipTest, AnUnreadableStoredPairStopsTheRestore) {
    // These two bytes are not valid JSON. The readable group beside them must not be restored in
    // their place, so start ends with the mode off and the record reported as invalid.
    defaults.set("duo.v2", platform::DefaultsValue(platform::Data{'{', 'x'}));
    const RelayKeep keep = group();
    const std::string text = keep.toJson().dump();
    defaults.set("circle.relay.v1", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    make().start();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    EXPECT_TRUE(hub->invalidRecord());
}

TEST_F(HubMembershipTest, ReconnectingWithoutICloudReportsItOnce) {
    defaults.set("circle.zone", platform::DefaultsValue("Pasture"));
    defaults.set("circle.zoneOwner", platform::DefaultsValue("_owner"));
    make().reconnect();
    EXPECT_EQ(hub->problem(), "This build has no iCloud");
    // Passes the retry time, so a retry that brought a group back would show in the mode.
    loop.advance(CircleHub::reconnectRetry + 1);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
}

TEST_F(HubMembershipTest, RepairingWhileLockedDoesNothing) {
    storePair(pair(true));
    make().setLocked(true);
    // The stored pair is readable, so the lock alone holds the repair back. After unlocking, the
    // same call restores it.
    hub->repairLink();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    hub->setLocked(false);
    hub->repairLink();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
}

} // namespace
} // namespace fernlow::circle
