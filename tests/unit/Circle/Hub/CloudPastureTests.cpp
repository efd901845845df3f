/*
 * Tests a shared pasture kept in iCloud at two levels: CloudBackend on its own, then a CircleHub
 * built on a cloud container. The users "ada" and "ben" take their containers from one
 * MemoryCloud, which is how one sees what the other wrote. A pasture comes about in a fixed order:
 * zone, share, metadata read by link, acceptance. Calls answer through the manual loop, so a
 * result is checked only after the loop has run. Failure tests plant an error in the cloud just
 * before the call that should meet it.
 */
#include "unit/Circle/Hub/AwaitResult.h"
#include "unit/Circle/Hub/HubFixture.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Store/CircleError.h"
#include "Platform/CloudError.h"
#include "Platform/MemoryCloud.h"

namespace fernlow::circle {
namespace {

using platform::CloudDatabase;
using platform::CloudError;
using platform::CloudRecord;
using platform::CloudZoneID;
using testing::HubTest;

// Drives CloudBackend directly; the hub inherited from HubTest stays null in these tests.
class CloudStoreTest : public HubTest {
protected:
    // T is named at each call because the callers pass generic lambdas, from which it cannot be
    // deduced; the std::function parameter then fixes the type of their done.
    template <class T> platform::Result<T> await(std::function<void(std::function<void(platform::Result<T>)>)> start) {
        return testing::awaitResult<T>(loop, start);
    }
    // Ada's pasture, shared; Ben has accepted it.
    std::pair<std::shared_ptr<CloudBackend>, std::shared_ptr<CloudBackend>> sharedPasture() {
        auto ada = cloud->container("ada");
        auto zone = await<CloudZoneID>([&](auto done) { CloudBackend::makeZone(*ada, std::move(done)); }).value();
        auto made = await<CloudBackend::Made>([&](auto done) {
            // The true asks for an open share; ARefusedOpenLinkFallsBackToAClosedShare shows the
            // same request ending in a closed one.
            CloudBackend::makeShare(*ada, zone, "Fernlow · Shared Pasture", true, std::move(done));
        });
        url = made.value().share.share->url;
        auto ben = cloud->container("ben");
        auto metadata = await<platform::CloudShareMetadata>([&](auto done) { CloudBackend::metadata(*ben, url, std::move(done)); });
        auto accepted = await<CloudBackend::Accepted>([&](auto done) { CloudBackend::accept(*ben, metadata.value(), std::move(done)); });
        EXPECT_FALSE(accepted.value().owner);
        // Both stores look at one zone from opposite sides: Ada's uses the ID she got on making
        // it, Ben's the ID his acceptance returned. The last argument tells the store whether it
        // acts for the owner.
        return {std::make_shared<CloudBackend>(ada, zone, true),
                std::make_shared<CloudBackend>(ben, accepted.value().zone, false)};
    }
    // A failed read is recorded as a test failure and gives an empty Fetched, so the caller goes
    // on. Tests that expect a failure await the store's fetch themselves.
    CircleBackend::Fetched fetch(CloudBackend& store) {
        auto fetched = await<CircleBackend::Fetched>([&](auto done) { store.fetch(std::move(done)); });
        EXPECT_TRUE(fetched);
        return fetched ? fetched.value() : CircleBackend::Fetched{};
    }

    std::shared_ptr<platform::MemoryCloud> cloud = platform::MemoryCloud::make();
    // The share's link, empty until sharedPasture has run.
    std::string url;
};

TEST_F(CloudStoreTest, MembersOfASharedZoneReadEachOther) {
    auto [owner, member] = sharedPasture();
    // The structured binding named member hides the fixture's method of that name, hence this->.
    ASSERT_TRUE(await<void>([&](auto done) { owner->publish(this->member("_ada", now(), "Ada"), std::move(done)); }));
    ASSERT_TRUE(await<void>([&](auto done) { member->send({"n1", "_ben", "_ada", now()}, std::move(done)); }));
    const auto read = fetch(*member);
    ASSERT_EQ(read.members.size(), 1u);
    EXPECT_EQ(read.members[0].name, "Ada");
    EXPECT_FALSE(read.members[0].flower) << "flowers are not kept in the zone";
    ASSERT_EQ(read.nudges.size(), 1u);

    // Compared as a difference, since setting up the pasture has already spent requests. The
    // repeated read must add exactly one and still list Ada.
    const int before = cloud->requests();
    const auto again = fetch(*member);
    EXPECT_EQ(cloud->requests(), before + 1) << "an unchanged zone costs one request";
    EXPECT_EQ(again.members.size(), 1u);

    ASSERT_TRUE(await<void>([&](auto done) { member->remove({"n1"}, std::move(done)); }));
    EXPECT_TRUE(fetch(*member).nudges.empty());
    // From here on this local hides the fixture's now(), so clock readings have to be taken above
    // it.
    const int now = cloud->requests();
    ASSERT_TRUE(await<void>([&](auto done) { member->remove({}, std::move(done)); }));
    EXPECT_EQ(cloud->requests(), now) << "an empty removal asks nothing";
}

TEST_F(CloudStoreTest, AnExpiredTokenLeadsToAFullReadAndRecordsAreReadLeniently) {
    auto [owner, member] = sharedPasture();
    // Gives the store a token that can expire; without this read the later one would be a first
    // read and prove nothing about expiry.
    fetch(*owner);
    // Written through the database instead of publish, because the test needs fields that a
    // CircleMember would not produce.
    CloudRecord odd;
    odd.recordType = "Member";
    odd.id = {"member-x", owner->zoneID()};
    odd.fields = {{"memberID", std::string("x")}, {"mood", std::string("grumpy")}, {"updated", platform::CloudDate{5}}};
    // The copy keeps the record type and zone; its fields are then replaced as a whole, so only
    // the member ID is left and there is no update time.
    CloudRecord undated = odd;
    undated.id.recordName = "member-y";
    undated.fields = {{"memberID", std::string("y")}};
    auto& db = cloud->container("ada")->database(CloudDatabase::Scope::privateDatabase);
    ASSERT_TRUE(await<CloudDatabase::RecordResults>([&](auto done) { db.modifyRecords({odd, undated}, {}, std::move(done)); }));
    cloud->expireTokens();
    const auto read = fetch(*owner);
    ASSERT_EQ(read.members.size(), 1u) << "a member without an update time is left out";
    // A mood that is not known reads as calm, a missing presence as asleep, and a missing time
    // zone still gets some value.
    EXPECT_EQ(read.members[0].mood, CircleMember::Mood::calm);
    EXPECT_EQ(read.members[0].presence, CircleMember::Presence::asleep);
    EXPECT_FALSE(read.members[0].timeZone.empty());
}

TEST_F(CloudStoreTest, FailuresAreTranslated) {
    auto [owner, member] = sharedPasture();
    // An empty kind means that CircleError::from must not recognise the error: a lost network says
    // nothing about the pasture itself.
    const struct {
        int code;
        std::optional<CircleError::Kind> kind;
    } cases[] = {{CloudError::zoneNotFound, CircleError::Kind::pastureGone},
                 {CloudError::userDeletedZone, CircleError::Kind::pastureGone},
                 {CloudError::notAuthenticated, CircleError::Kind::noAccount},
                 {CloudError::networkUnavailable, std::nullopt}};
    for (const auto& c : cases) {
        // Planted after sharedPasture, whose own requests would otherwise use it up, and again for
        // each case, since it fails one request only.
        cloud->failNext(CloudError::make(c.code, "failed"));
        auto read = await<CircleBackend::Fetched>([&](auto done) { member->fetch(std::move(done)); });
        ASSERT_FALSE(read) << c.code;
        const auto pasture = CircleError::from(read.error());
        // With no CircleError both sides are empty and compare equal, as for networkUnavailable;
        // otherwise the kinds are compared.
        EXPECT_EQ(pasture ? std::optional(pasture->kind()) : std::nullopt, c.kind) << c.code;
    }
    // Rate limiting gets a fixed sentence in place of the cloud's "slow down", while the text of a
    // rejection is passed on as it stands.
    EXPECT_EQ(CircleHub::describe(CloudError::make(CloudError::requestRateLimited, "slow down")),
              "iCloud is out of reach for now; trying again shortly");
    EXPECT_EQ(CircleHub::describe(CloudError::make(CloudError::serverRejectedRequest, "Rejected")), "Rejected");
}

TEST_F(CloudStoreTest, ARefusedOpenLinkFallsBackToAClosedShare) {
    auto ada = cloud->container("ada");
    auto zone = await<CloudZoneID>([&](auto done) { CloudBackend::makeZone(*ada, std::move(done)); }).value();
    // A network failure ends the whole call; only a refusal of the open link leads to a second try
    // with a closed share.
    cloud->failNext(CloudError::make(CloudError::networkFailure, "offline"));
    EXPECT_FALSE(await<CloudBackend::Made>([&](auto done) { CloudBackend::makeShare(*ada, zone, "t", true, std::move(done)); }));
    cloud->failNext(CloudError::make(CloudError::unknownItem, "Not allowed in this Region"));
    auto made = await<CloudBackend::Made>([&](auto done) { CloudBackend::makeShare(*ada, zone, "t", true, std::move(done)); });
    ASSERT_TRUE(made);
    // The call still succeeds, so this flag is how a caller learns that the link is not open.
    EXPECT_TRUE(made.value().openRefused);
    EXPECT_FALSE(CloudBackend::isOpen(made.value().share));
}

TEST_F(CloudStoreTest, TheLiveSecretNeedsALongEnoughLink) {
    auto [owner, member] = sharedPasture();
    std::optional<std::string> secret;
    // The callback takes a plain optional, not a Result, so await does not fit and the loop is run
    // by hand. An unanswered call and an empty answer both leave secret empty and fail the
    // assertion.
    member->liveSecret([&](std::optional<std::string> s) { secret = std::move(s); });
    loop.runPending();
    ASSERT_TRUE(secret);
    // The secret is built from the link's last path part: a link ending in "/abc" would give
    // "share/abc".
    EXPECT_EQ(*secret, "share/" + url.substr(url.find_last_of('/') + 1));
}

TEST_F(CloudStoreTest, AMemberLeavesAndTheOwnerEndsThePasture) {
    auto [owner, member] = sharedPasture();
    // The member goes first, while the zone still exists, so his failing read comes from his own
    // leaving and not from the end of the pasture.
    ASSERT_TRUE(await<void>([&](auto done) { member->leave(std::move(done)); }));
    EXPECT_FALSE(await<CircleBackend::Fetched>([&](auto done) { member->fetch(std::move(done)); }));
    ASSERT_TRUE(await<void>([&](auto done) { owner->leave(std::move(done)); }));
    auto gone = await<CircleBackend::Fetched>([&](auto done) { owner->fetch(std::move(done)); });
    ASSERT_FALSE(gone);
    EXPECT_EQ(CircleError::from(gone.error())->kind(), CircleError::Kind::pastureGone);
}

// Runs a whole hub on the cloud. Its environment leaves out the system events, idle time, user
// name, secrets and ledger store that HubTest::make() sets.
class CloudHubTest : public HubTest {
protected:
    // Pass a store to give a second user settings of their own; null takes the fixture's defaults.
    // Loop, play port and account are shared by all hubs made in one test.
    CircleHub& makeWithCloud(const std::string& user, bool available = true, platform::Defaults* store = nullptr) {
        CircleHub::Environment environment;
        environment.defaults = store ? store : &defaults;
        environment.loop = &loop;
        environment.play = play;
        environment.account = account;
        environment.http = &http;
        environment.sockets = [this] { return sockets; };
        environment.pathWatch = watch.get();
        environment.cloud = cloud->container(user);
        environment.cloudAvailable = available;
        hub = std::make_unique<CircleHub>(std::move(environment));
        hub->onChange = [this] { ++changes; };
        return *hub;
    }
    // Gives nothing both when the hub answers without a share and when it has not answered once
    // the pending work is done. Steps are added to those already recorded, so clear them before a
    // second start.
    std::optional<CloudRecord> start() {
        std::optional<CloudRecord> share;
        hub->startPasture([this](int step) { steps.push_back(step); }, [&](std::optional<CloudRecord> s) { share = s; });
        loop.runPending();
        return share;
    }

    std::shared_ptr<platform::MemoryCloud> cloud = platform::MemoryCloud::make();
    std::vector<int> steps;
};

TEST_F(CloudHubTest, StartingAPastureConnectsAsOwnerAndStoresIt) {
    makeWithCloud("ada");
    const auto share = start();
    ASSERT_TRUE(share);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(hub->mode(), CircleHub::Mode::cloud(true));
    EXPECT_EQ(defaults.string("circle.zone"), "Pasture");
    EXPECT_EQ(defaults.boolean("circle.owner"), true);
    EXPECT_EQ(hub->pollInterval(), 6.0);
    // The own record is looked for only after the clock has moved on a second, not straight after
    // the start.
    loop.advance(1);
    EXPECT_TRUE(hub->published()) << "the own record is published after connecting";
    EXPECT_FALSE(hub->working());

    steps.clear();
    EXPECT_TRUE(start()) << "the existing share comes back";
    EXPECT_TRUE(steps.empty());
}

TEST_F(CloudHubTest, WithoutTheEntitlementNothingStarts) {
    makeWithCloud("ada", false);
    EXPECT_FALSE(hub->canUseICloud());
    EXPECT_FALSE(start());
    EXPECT_EQ(hub->problem(), "This build has no iCloud");
    EXPECT_FALSE(hub->working());
    // Starts as true, so a false afterwards proves that the callback ran.
    bool joined = true;
    // The refused accept must leave the earlier message in place.
    const auto before = hub->problem();
    hub->accept(platform::CloudShareMetadata{}, nullptr, [&](bool j) { joined = j; });
    EXPECT_FALSE(joined);
    EXPECT_EQ(hub->problem(), before);
}

TEST_F(CloudHubTest, JoiningByLinkAndTheTouchesAsNudges) {
    makeWithCloud("ada");
    const auto share = start();
    ASSERT_TRUE(share);
    loop.advance(1);
    // Moved out so that Ada's hub lives on while makeWithCloud puts Ben's into the fixture.
    auto owner = std::move(hub);

    // Ada's hub has stored her zone and ownership in the fixture's defaults, so Ben needs separate
    // settings.
    platform::MemoryDefaults bens;
    makeWithCloud("ben", true, &bens);
    bool joined = false;
    hub->joinLink("https://icloud.example/nothing", nullptr, [&](bool j) { joined = j; });
    loop.runPending();
    EXPECT_FALSE(joined);
    EXPECT_EQ(hub->problem(), "The clipboard holds no Fernlow invitation");

    hub->joinLink(share->share->url, [this](int step) { steps.push_back(step); }, [&](bool j) { joined = j; });
    loop.runPending();
    ASSERT_TRUE(joined);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::cloud(false));
    // Joining also clears the problem left by the link that failed before.
    EXPECT_FALSE(hub->problem());
    loop.advance(1);
    ASSERT_TRUE(hub->snapshot().member("_ada")) << "the owner's record is read after joining";

    hub->poke("_ada");
    loop.runPending();
    EXPECT_TRUE(hub->ledger()->pending().empty()) << "the touch went as a nudge record";
    // Ada's hub is told to read now, so the test need not wait for its next poll.
    owner->refresh();
    loop.runPending();
    EXPECT_EQ(owner->unopenedVisits(), 1);
}

TEST_F(CloudHubTest, LeavingAPastureTheOwnerAlreadyEnded) {
    makeWithCloud("ada");
    ASSERT_TRUE(start());
    auto& db = cloud->container("ada")->database(CloudDatabase::Scope::privateDatabase);
    // Deletes the zone through the database, without the hub's knowledge; the hub still holds the
    // pasture when it is told to leave.
    db.deleteZone({"Pasture", CloudDatabase::currentUser}, [](platform::Result<void>) {});
    loop.runPending();
    bool finished = false;
    hub->leave([&] { finished = true; });
    loop.runPending();
    EXPECT_TRUE(finished);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off());
    // A zone that is already gone counts as left, so no problem is shown and the stored zone is
    // dropped.
    EXPECT_FALSE(hub->problem());
    EXPECT_FALSE(defaults.object("circle.zone"));
}

TEST_F(CloudHubTest, APairActiveMeanwhileKeepsTheHubOutOfICloud) {
    makeWithCloud("ada");
    bool joined = true;
    // The pair is active before the link is opened; the join must answer false and leave the
    // pair's mode as it is.
    hub->activatePair(pair(true));
    hub->joinLink("https://icloud.example/x", nullptr, [&](bool j) { joined = j; });
    loop.runPending();
    EXPECT_FALSE(joined);
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
}

} // namespace
} // namespace fernlow::circle
