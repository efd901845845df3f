/*
 * Builds friend lists from scripted hub state and checks what they hold: a size, an invitation in
 * place of friends, a message when nobody else is there, and a status and look for each friend.
 * The fixture tests set plain fields on the hub and then build a list, which reads them through
 * the callbacks in actions. Fields must therefore be set before the list is built, and a later
 * change shows in the next list. The last test adds a LiveLink fed by a scripted socket, so that
 * some members count as heard.
 */
#include "App/Circle/FriendList.h"

#include "Circle/Link/PathWatch.h"
#include "Platform/MemoryDefaults.h"
#include "unit/App/Circle/ScriptedHub.h"
#include "unit/Circle/Link/LinkFixture.h"

namespace fernlow::app {
namespace {

using testing::CircleTest;
using testing::member;
using Mode = CircleActions::Mode;
using Status = FriendList::Status;
using Presence = circle::CircleMember::Presence;

// Width is 214 for up to one friend, 254 for two and 328 from three on. Height is 128 per row of
// three, plus 26 when example is set: six friends give 2 * 128 + 26 = 282. Rows stop counting at
// three, so twelve friends with example give 3 * 128 + 26 = 410.
TEST(FriendListSize, FollowsTheNumberOfFriendsAndTheHeader) {
    struct Case {
        int friends;
        bool example;
        FriendList::Size size;
    };
    const Case cases[] = {{0, false, {214, 128}}, {0, true, {214, 154}}, {1, false, {214, 128}},
                          {2, false, {254, 128}}, {3, true, {328, 154}}, {4, false, {328, 256}},
                          {6, true, {328, 282}},  {7, false, {328, 384}}, {12, true, {328, 410}}};
    for (const Case& c : cases) {
        FriendList list;
        list.example = c.example;
        list.friends.resize(static_cast<std::size_t>(c.friends));
        EXPECT_EQ(list.size(), c.size) << c.friends << " friends";
    }
    // An invitation has a size of its own, and example adds no height to it.
    FriendList invitation;
    invitation.example = true;
    invitation.invitation = FriendList::Invitation{};
    EXPECT_EQ(invitation.size(), (FriendList::Size{254, 204}));
}

class FriendListLive : public CircleTest {
protected:
    FriendList live() { return FriendList::live(actions, false, start); }
    // The callbacks point into the base class's hub, which is constructed before this member, so
    // later changes to hub need no new actions.
    CircleActions actions = hub.actions();
};

TEST_F(FriendListLive, APendingCodeWinsOverThePasture) {
    hub.mode = Mode::play;
    circle::Pairing pairing;
    pairing.host = true;
    pairing.invite = "123456";
    pairing.expires = start + 300;
    hub.pending = pairing;
    hub.snapshot.members = {member("b", "Bo", start)};
    FriendList list = FriendList::live(actions, true, start);
    ASSERT_TRUE(list.invitation);
    EXPECT_TRUE(list.friends.empty());
    EXPECT_EQ(list.invitation->code, "123456");
    EXPECT_EQ(list.invitation->expires, start + 300);
    // hub.working is still false here, so busy follows the true passed to live().
    EXPECT_TRUE(list.invitation->busy);
    EXPECT_FALSE(list.invitation->acceptsLinks);
    EXPECT_EQ(list.size(), (FriendList::Size{254, 204}));
}

TEST_F(FriendListLive, NoPastureOffersAFreshInvitation) {
    FriendList list = live();
    ASSERT_TRUE(list.invitation);
    EXPECT_FALSE(list.invitation->code);
    // Without a code there is no expiry either, which a negative number expresses.
    EXPECT_LT(list.invitation->expires, 0);
}

TEST_F(FriendListLive, APastureOfOneWaitsOrIsUnconfirmed) {
    hub.mode = Mode::relay;
    hub.snapshot.me = "me";
    // The only member is the user, who does not count as a friend, so the list is empty although a
    // pasture exists.
    hub.snapshot.members = {member("me", "Wren", start)};
    FriendList list = live();
    EXPECT_FALSE(list.invitation);
    EXPECT_TRUE(list.friends.empty());
    EXPECT_EQ(list.emptyMessage, "Waiting for partner");
    EXPECT_EQ(list.size(), (FriendList::Size{214, 128}));
    hub.paused = true;
    EXPECT_EQ(live().emptyMessage, "Unconfirmed");
    // Clearing paused first makes the next check depend on connected alone.
    hub.paused = false;
    hub.connected = false;
    EXPECT_EQ(live().emptyMessage, "Unconfirmed");
}

TEST_F(FriendListLive, StatusFollowsTheKindOfPastureAndTheLink) {
    struct Case {
        const char* what;
        Mode mode;
        Presence presence;
        // Seconds between the member's last update and start; 1501 gives an updated time of
        // 1799998499.
        double age;
        bool online;
        bool paused;
        Status status;
    };
    // Play and relay go by who is online: a member not heard is connecting in play but offline in
    // relay, though the stored presence is active in both. A paused link makes even an online
    // member unknown. Cloud has nobody online here and goes by the age of the record: at 10 s the
    // stored presence counts, at 1501 s the member is offline.
    const Case cases[] = {
        {"pair partner not heard, last said active", Mode::play, Presence::active, 10, false, false, Status::connecting},
        {"relay member not heard", Mode::relay, Presence::active, 10, false, false, Status::offline},
        {"confirmed online and away", Mode::relay, Presence::away, 10, true, false, Status::away},
        {"confirmed online", Mode::play, Presence::active, 10, true, false, Status::online},
        {"screen locked", Mode::play, Presence::active, 10, true, true, Status::unknown},
        {"iCloud record 1501 s old", Mode::cloud, Presence::active, 1501, false, false, Status::offline},
        {"iCloud record fresh and away", Mode::cloud, Presence::away, 10, false, false, Status::away},
        {"iCloud record fresh", Mode::cloud, Presence::active, 10, false, false, Status::online},
    };
    for (const Case& c : cases) {
        hub.mode = c.mode;
        hub.paused = c.paused;
        hub.online = c.online ? std::vector<std::string>{"b"} : std::vector<std::string>{};
        hub.snapshot.me = "me";
        // The user's own record comes second and must be dropped, which leaves one friend at index
        // 0.
        hub.snapshot.members = {member("b", "Bo", start - c.age, c.presence), member("me", "Wren", start)};
        FriendList list = live();
        ASSERT_EQ(list.friends.size(), 1u) << c.what;
        EXPECT_EQ(list.friends[0].status, c.status) << c.what;
    }
}

TEST_F(FriendListLive, MembersWithoutAnOutfitWearIvoryAndTheirFlower) {
    hub.mode = Mode::cloud;
    circle::CircleMember dressed = member("a", "Ada", start);
    dressed.outfit = scene::SheepLook(scene::SheepLook::Wool::sky, scene::FlowerKind::clover, true);
    hub.snapshot.members = {dressed, member("b", "Bo", start)};
    // Without an own id everyone is listed.
    FriendList list = live();
    ASSERT_EQ(list.friends.size(), 2u);
    EXPECT_EQ(list.friends[0].look, *dressed.outfit);
    EXPECT_EQ(list.friends[1].look.wool, scene::SheepLook::Wool::ivory);
    EXPECT_FALSE(list.friends[1].look.scarf);
    // The default flower depends on the member's id, so the list has to agree with the snapshot's
    // own choice for it.
    EXPECT_EQ(list.friends[1].look.flower, hub.snapshot.flower("b"));
}

TEST_F(FriendListLive, PeersHeardOnTheLinkConnectUnlessTheirProtocolIsNewer) {
    platform::MemoryDefaults defaults;
    circle::PathWatch watch(nullptr);
    auto sockets = std::make_shared<platform::ScriptedWebSocketClient>();
    auto link = std::make_shared<circle::LiveLink>("me", circle::testing::secret,
                                                   circle::LiveLink::Config{"wss://relay.example/v2", "t"}, sockets,
                                                   &watch, &defaults);
    // Only these two ids are let in; zed sends nothing and serves as the member not heard.
    link->allows = [](const std::string& id) { return id == "iris" || id == "rose"; };
    link->start();
    // start() comes first because last() needs a socket, and runPending() lets queued work finish
    // before the peers' frames arrive.
    sockets->last()->deliver("ready");
    loop.runPending();
    circle::testing::Peer iris{"iris"}, rose{"rose"};
    sockets->last()->deliver(iris.frame(iris.event(circle::PlayEvent::Kind::tap, "me"), start));
    circle::LinkFeatures newer;
    // Rose announces the range 2 to 3, which is expected to count as too new; iris passes no
    // features of her own.
    newer.low = 2;
    newer.high = 3;
    sockets->last()->deliver(rose.frame(rose.event(circle::PlayEvent::Kind::hello), start, newer));
    // Both peers are heard, so the different statuses below come from the protocol range and not
    // from a missing peer.
    ASSERT_EQ(link->peers(), (std::set<std::string>{"iris", "rose"}));

    actions.live = [link] { return link; };
    hub.mode = Mode::relay;
    hub.snapshot.me = "me";
    hub.snapshot.members = {member("iris", "Iris", start), member("me", "Wren", start), member("rose", "Rose", start),
                            member("zed", "Zed", start)};
    FriendList list = live();
    ASSERT_EQ(list.friends.size(), 3u);
    // The order is that of the members with the user left out: iris, rose, zed. hub.online is
    // empty, so being heard on the link is what makes iris connecting where zed is offline.
    EXPECT_EQ(list.friends[0].status, Status::connecting);
    EXPECT_EQ(list.friends[1].status, Status::unknown);
    EXPECT_EQ(list.friends[2].status, Status::offline);
    link->stop(0);
}

} // namespace
} // namespace fernlow::app
