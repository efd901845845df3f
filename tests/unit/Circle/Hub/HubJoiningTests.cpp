/*
 * Drives a CircleHub through invitations, joining by code and leaving, for relay groups as well as
 * pairs. A test scripts the HTTP answers or the account double, starts one hub call through a
 * fixture helper, and lets the loop run until the callback has fired. It then compares mode,
 * stored keep, pairing and problem text, and where it matters the requests made or the texts left
 * on the socket. The secret in a scripted reply decides the outcome of a claim: one from
 * RelayKeep::newSecret leads to a group, a plain random Uuid to a pair. A pair covers a stored
 * group without erasing it, so leaving the pair brings the group back.
 */
#include "unit/Circle/Hub/HubFixture.h"

#include <algorithm>

namespace fernlow::circle {
namespace {

using testing::HubTest;

class HubJoiningTest : public HubTest {
protected:
    // Builds the JSON body of a successful claim or invitation. The ticket has a default because
    // most callers care about the secret, whose kind selects group or pair.
    std::string reply(const Uuid& secret, const std::string& access = "claimed-ticket") const {
        return nlohmann::json{{"secret", secret.text()}, {"access", access}}.dump();
    }
    // Runs an invitation to its end and returns the code, or nothing when it was refused. The
    // separate finished flag tells a refusal, which still calls back with an empty value, from a
    // callback that never came.
    std::optional<std::string> invite() {
        std::optional<std::string> code;
        bool finished = false;
        hub->inviteToRelay([&](std::optional<std::string> c) {
            code = std::move(c);
            finished = true;
        });
        loop.runPending();
        EXPECT_TRUE(finished);
        return code;
    }
    // Same pattern as invite(), with one more rule checked on each join: once the callback has
    // run, the hub must no longer report itself as working, whether the join succeeded or failed.
    std::optional<CircleHub::Joined> join(const std::string& code) {
        std::optional<CircleHub::Joined> joined;
        bool finished = false;
        hub->join(code, [&](std::optional<CircleHub::Joined> j) {
            joined = j;
            finished = true;
        });
        loop.runPending();
        EXPECT_TRUE(finished);
        EXPECT_FALSE(hub->working());
        return joined;
    }
    // The text of a 404 from the pairing service. The hub shows the same text when it refuses a
    // code by itself, so tests compare with this instead of a copied sentence.
    std::string invalidCode() const { return Pairing::Failure{404}.errorDescription(); }
};

TEST_F(HubJoiningTest, InvitingFromNoPastureMakesAGroupOwnedByTheUser) {
    make();
    // The hub makes the group's secret itself, so no fixed reply could match it. The handler reads
    // the secret from the request body and sends it back with the owner's ticket.
    http.setHandler([&](const platform::HttpRequest& request) -> platform::Result<platform::HttpResponse> {
        const auto body = nlohmann::json::parse(request.body);
        return platform::HttpResponse{200, {}, reply(*Uuid::parse(body["secret"].get<std::string>()), "owner-ticket")};
    });
    const auto code = invite();
    ASSERT_TRUE(code);
    // The scripted reply holds no code, so these six characters come from the hub's side of the
    // exchange.
    EXPECT_EQ(code->size(), 6u);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    const auto keep = hub->relayKeep();
    ASSERT_TRUE(keep);
    EXPECT_TRUE(RelayKeep::isPasture(keep->secret));
    EXPECT_EQ(keep->access, "owner-ticket");
    EXPECT_FALSE(hub->problem());
}

// Both refusals are decided locally: the callback gets no code, no problem text appears for the
// pair, and no HTTP request is made in either case.
TEST_F(HubJoiningTest, InvitingIsRefusedOutsideOwnGroupsAndInFullOnes) {
    make().activatePair(pair(true));
    EXPECT_FALSE(invite());
    EXPECT_FALSE(hub->problem());
    // Drops the pair first, so that the second half starts from a hub whose membership is just the
    // group.
    hub->forget(true, true, false);
    hub->enterRelay(group(false));
    EXPECT_FALSE(invite()) << "a member who does not own the group";
    EXPECT_TRUE(http.requests().empty());
}

// A server error must not leave a half-made group behind: the mode is off again and the user sees
// the text belonging to status 500.
TEST_F(HubJoiningTest, AFailedInvitationLeavesTheHubOffWithTheText) {
    make();
    http.enqueue(500);
    EXPECT_FALSE(invite());
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    EXPECT_EQ(hub->problem(), Pairing::Failure{500}.errorDescription());
}

TEST_F(HubJoiningTest, ASignedInUserJoinsAGroupThroughThePairingService) {
    make();
    account->signedIn = true;
    // The account does not know the code, and its 404 is what sends the hub on to the pairing
    // service. The order is account first, then HTTP.
    account->answer = Pairing::Failure{404}.error();
    const Uuid secret = RelayKeep::newSecret();
    http.enqueue(200, reply(secret));
    EXPECT_EQ(join("123456"), CircleHub::Joined::pasture);
    ASSERT_EQ(account->requests.size(), 1u);
    EXPECT_EQ(account->requests[0].action, "claim");
    // The false in relay(false) marks a member who is not the owner; the inviting test above ends
    // in relay(true).
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(false));
    EXPECT_EQ(hub->relayKeep()->secret, secret);
    EXPECT_EQ(hub->relayKeep()->access, "claimed-ticket");
}

TEST_F(HubJoiningTest, ASignedInUserGetsNoPairFromThePairingService) {
    make();
    account->signedIn = true;
    account->answer = Pairing::Failure{404}.error();
    // A plain random secret stands for a pair. While signed in the hub turns such an answer down
    // and reports the code as invalid, although the service answered 200.
    http.enqueue(200, reply(Uuid::random()));
    EXPECT_FALSE(join("123456"));
    EXPECT_EQ(hub->problem(), invalidCode());
    EXPECT_FALSE(hub->pairing());
}

// The second argument of pair() makes it already joined. No reply is queued, because the refusal
// has to come before any request.
TEST_F(HubJoiningTest, AJoinedPairRefusesCodesWithoutAsking) {
    make().activatePair(pair(false, true));
    EXPECT_FALSE(join("123456"));
    EXPECT_EQ(hub->problem(), invalidCode());
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(HubJoiningTest, AnOpenInvitationGivesWayToAClaimedPair) {
    // Here the pair is still an open invitation that nobody has accepted, so a claimed pair may
    // replace it.
    make().activatePair(pair(true, false));
    const Uuid secret = Uuid::random();
    http.enqueue(200, reply(secret));
    EXPECT_EQ(join("654321"), CircleHub::Joined::duo);
    EXPECT_EQ(hub->pairing()->secret, secret);
    // Claiming puts the user on the guest's side of the pair, so the id becomes iris; the inviting
    // side is daisy.
    EXPECT_EQ(hub->myID(), "iris");
}

// The account is asked and does not know the code. The hub then stops before the pairing service,
// because a claim there could use up a code the user cannot act on while still in a group.
TEST_F(HubJoiningTest, ASignedInUserInAnotherPastureKeepsTheFriendsCodeUnclaimed) {
    make().enterRelay(group());
    account->signedIn = true;
    account->answer = Pairing::Failure{404}.error();
    EXPECT_FALSE(join("333333"));
    EXPECT_EQ(hub->problem(), "Leave your shared pasture first, then join the new one");
    EXPECT_TRUE(http.requests().empty()) << "the pairing service was not asked, so the code is still good";
    EXPECT_EQ(account->requests.size(), 1u) << "the account is still asked first";
}

// Signed out, the hub does ask the service, and the returned secret decides. A different group
// secret is refused with the advice to leave first; the group's own secret counts as joined.
TEST_F(HubJoiningTest, AnotherGroupsCodeAsksToLeaveFirst) {
    make().enterRelay(group());
    http.enqueue(200, reply(RelayKeep::newSecret()));
    EXPECT_FALSE(join("111111"));
    EXPECT_EQ(hub->problem(), "Leave your shared pasture first, then join the new one");
    const RelayKeep same = *hub->relayKeep();
    // This reply carries the current secret beside the default ticket, yet the stored keep must
    // compare equal afterwards.
    http.enqueue(200, reply(same.secret));
    EXPECT_EQ(join("222222"), CircleHub::Joined::pasture);
    EXPECT_EQ(hub->relayKeep(), same) << "the own group's code changes nothing";
}

// A pair's code is accepted from within a group, unlike another group's code. The mode turns to
// play while the keep stays stored, ready for the day the pair ends.
TEST_F(HubJoiningTest, APairsCodeMovesAGroupMemberIntoThePairAndKeepsTheGroup) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    http.enqueue(200, reply(Uuid::random()));
    EXPECT_EQ(join("333333"), CircleHub::Joined::duo);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
    EXPECT_EQ(hub->relayKeep(), keep);
}

class HubLeavingTest : public HubTest {
protected:
    // Leaving reports completion without a result, so callers read the outcome from mode and
    // problem afterwards. The flag proves that the callback also comes when leaving failed.
    void leave() {
        bool finished = false;
        hub->leave([&] { finished = true; });
        loop.runPending();
        EXPECT_TRUE(finished);
    }
};

TEST_F(HubLeavingTest, AMemberLeavesEvenWithTheLinkDown) {
    // ready() is not called, so the link is never up. A member who is not the owner can still go,
    // since the group lives on without them.
    make().enterRelay(group(false));
    leave();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    EXPECT_FALSE(hub->relayKeep());
}

// Ending a group means sending a closing record to its room. With no ready link that cannot
// happen, so the owner keeps the membership and gets a text instead.
TEST_F(HubLeavingTest, AnOwnerCannotEndTheGroupWhileDisconnected) {
    make().enterRelay(group(true));
    leave();
    EXPECT_EQ(hub->problem(), "Not connected; it can be ended once connected");
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
}

TEST_F(HubLeavingTest, AnOwnerWithALinkClosesTheGroup) {
    const RelayKeep keep = group(true);
    make().enterRelay(keep);
    ready();
    // The task is taken before leaving, while the link still exists; its texts are examined after
    // the hub has gone off.
    auto& task = socket();
    leave();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    // The closing record may be written normally or handed over as a text of the socket's finish.
    // Either way counts, so both lists are searched.
    bool closedKept = false;
    for (const std::string& text : task.written()) closedKept |= text.rfind("keep:closed:", 0) == 0;
    for (const std::string& text : task.finishTexts()) closedKept |= text.rfind("keep:closed:", 0) == 0;
    EXPECT_TRUE(closedKept);
}

TEST_F(HubLeavingTest, LeavingAPairReturnsToTheStoredGroup) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    hub->activatePair(pair(true));
    leave();
    // The group's own mode returns, owner flag included, and the stored pair is erased so that a
    // later start does not restore it.
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    EXPECT_FALSE(defaults.object("duo.v2"));
}

// No membership is active here, only leftover iCloud settings. Leaving must clear those keys too,
// or they would remain for the next start.
TEST_F(HubLeavingTest, LeavingWithNothingRemovesTheStoredMemberships) {
    defaults.set("circle.zone", platform::DefaultsValue("Pasture"));
    defaults.set("circle.owner", platform::DefaultsValue(true));
    make();
    leave();
    EXPECT_FALSE(defaults.object("circle.zone"));
    EXPECT_FALSE(defaults.object("circle.owner"));
}

TEST_F(HubLeavingTest, AnAccountsPairIsLeftThroughTheAccount) {
    make().switchAccount(std::string("acct-1"));
    account->signedIn = true;
    Pairing managed = pair(true);
    // A managed pair belongs to the account, so leaving it goes out as a leave action with the
    // pair's secret. When the account fails, the pair stays and the error text is shown.
    managed.managed = true;
    hub->activatePair(managed);
    account->answer = platform::Error("The accounts service is unreachable");
    leave();
    ASSERT_EQ(account->requests.size(), 1u);
    EXPECT_EQ(account->requests[0].action, "leave");
    EXPECT_EQ(account->requests[0].secret, managed.secret);
    EXPECT_EQ(hub->problem(), "The accounts service is unreachable");
    EXPECT_TRUE(hub->pairing()) << "the pair stays until the account no longer names it";
}

} // namespace
} // namespace fernlow::circle

namespace fernlow::circle {
namespace {

using testing::RoomPeer;

// Everything the link sent or handed to its goodbye, oldest first.
std::vector<std::string> sent(const platform::ScriptedWebSocketTask& task) {
    std::vector<std::string> texts = task.written();
    texts.insert(texts.end(), task.finishTexts().begin(), task.finishTexts().end());
    return texts;
}

// rfind with position 0 can match only at the start, which makes it a prefix test:
// drop:keep:closed: does not count as keep:closed:.
bool startsAny(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

TEST_F(HubLeavingTest, UnpairingAPairOfThePairingServiceTellsThePartnerInItsRoom) {
    const Pairing p = pair(true);
    make().activatePair(p);
    ready();
    auto& task = socket();
    // The room name is needed for the slot checked below and is read while the link is still open.
    const std::string room = hub->live()->room();
    leave();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    const std::vector<std::string> texts = sent(task);
    // The closing record is kept in the room for a partner who is away, and the own record kept there goes.
    EXPECT_TRUE(startsAny(texts, "keep:closed:")) << "the partner is never told";
    EXPECT_TRUE(startsAny(texts, "drop:" + RelayRecord::memberSlot(room, "daisy")));
}

TEST_F(HubLeavingTest, APartnerWhoUnpairsEndsThePairHereAndTheStoredGroupComesBack) {
    make();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    const Pairing p = pair(true);
    hub->activatePair(p);
    ready();
    // The peer uses the pair's live secret, so its records belong to the same room as the hub's
    // link.
    RoomPeer partner{"iris", p.liveSecret()};
    // Someone else's closing record changes nothing; the partner's ends the pair.
    socket().deliver(partner.record(RelayRecord{RelayRecord::Closed{"daisy"}}));
    loop.runPending();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
    // Only now does the record name the partner. The earlier one named daisy, the user's own id,
    // and left the pair in play.
    socket().deliver(partner.record(RelayRecord{RelayRecord::Closed{"iris"}}));
    loop.runPending();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true));
    EXPECT_FALSE(hub->pairing());
    EXPECT_FALSE(defaults.object("duo.v2"));
    EXPECT_EQ(hub->snapshot().member("iris"), nullptr) << "the partner's sheep leaves with the pair";
}

} // namespace
} // namespace fernlow::circle
