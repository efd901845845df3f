/*
 * Feeds encoded relay records to a RelayBackend and checks what it keeps, what it reports and what
 * it posts. Incoming records enter through heard() and end up in the store's fields or in the
 * onThread callback, while onNews signals changes. Outgoing ones go to a RecordingLink, which
 * notes posts and drops and has to be attached and ready first. The order of arrival matters: an
 * info record names the owner whose closing word counts, and a member record releases a thread
 * that was waiting. Expiry is tested by advancing the fixture's loop.
 */
#include "Circle/Store/CircleError.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayRecord.h"
#include "Platform/CapturedLog.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

using nlohmann::json;
using testing::RecordingLink;
using testing::threadWire;

const std::string room(64, 'r');

class RelayBackendTest : public testing::RelayFixture {
protected:
    RelayBackendTest() {
        store.onNews = [this] { ++newsCount; };
        store.onThread = [this](const TouchThread& thread) { threads.push_back(thread); };
    }

    // Separate from the constructor because several tests need a store without a link.
    void attach() { store.link = link; }

    CircleMember member(const std::string& id, double updated, std::string name = "Wren") const {
        CircleMember m;
        m.id = id;
        m.name = std::move(name);
        m.timeZone = "Europe/Oslo";
        m.updated = updated;
        return m;
    }

    // Records go through their encoded form, so decoding is tested along with the store. The
    // dereference requires a record that can be encoded. No relay stamp is passed, so the time
    // inside the record is what the store has to go by.
    void hear(const RelayRecord& record) { store.heard(*record.encoded()); }

    template <class T> platform::Result<T> await(std::function<void(CircleBackend::Done<T>)> start) {
        std::optional<platform::Result<T>> result;
        start([&](platform::Result<T> r) { result.emplace(std::move(r)); });
        // Completion must come from the loop and not from inside the call, so callers can rely on
        // their own code finishing first.
        EXPECT_FALSE(result) << "completed inside the call";
        loop.runPending();
        if (!result) return platform::Error("never completed");
        return std::move(*result);
    }

    CircleBackend::Fetched fetched() {
        auto result = await<CircleBackend::Fetched>([&](auto done) { store.fetch(std::move(done)); });
        EXPECT_TRUE(result);
        return result ? result.value() : CircleBackend::Fetched{};
    }

    // Declared before store, which is built from it. The user is "p-me" and not the owner, so
    // tests of the owner's side build a second backend.
    RelayKeep keep{RelayKeep::newSecret(), "ticket", false, "p-me"};
    RelayBackend store{keep, room};
    std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
    int newsCount = 0;
    std::vector<TouchThread> threads;
};

TEST_F(RelayBackendTest, WritesFailUntilTheLinkIsReady) {
    // No link has been attached yet, which is reported as the same error as a link that is not
    // ready.
    EXPECT_TRUE(RelayBackend::NotConnected::is(store.publishNow(member("p-me", now())).error()));
    attach();
    link->isReady = false;
    auto result = await<void>([&](auto done) { store.publish(member("p-me", now()), std::move(done)); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Not connected yet; it goes out once connected");
    link->isReady = true;
    // A link may be ready and still turn a post down; that must surface as a failure too.
    link->accepts = false;
    EXPECT_FALSE(store.publishNow(member("p-me", now())));
    // This drops the fixture's owning pointer, so the store's reference has to be a weak one.
    link.reset();
    EXPECT_FALSE(store.publishNow(member("p-me", now()))) << "the store does not keep its link alive";
}

TEST_F(RelayBackendTest, PublishingKeepsTheCutRecordUnderTheMemberSlot) {
    attach();
    ASSERT_TRUE(store.publishNow(member("p-me", now(), std::string(45, 'w'))));
    ASSERT_EQ(link->posts.size(), 1u);
    const auto& post = link->posts[0];
    EXPECT_EQ(post.key, RelayRecord::memberSlot(room, "p-me"));
    // Thirty days in seconds.
    EXPECT_EQ(post.seconds, 2592000);
    const auto record = RelayRecord::decode(post.record);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::get<RelayRecord::Member>(record->body).member.name, std::string(40, 'w'));

    ASSERT_TRUE(store.publishNow(member("p-me", now(), "羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊羊")));
    const auto chinese = RelayRecord::decode(link->posts[1].record);
    // The cut counts characters and not bytes: forty characters of three bytes each leave 120
    // bytes. A cut at 40 bytes would end in the middle of the fourteenth character.
    EXPECT_EQ(std::get<RelayRecord::Member>(chinese->body).member.name.size(), 40u * 3);
}

TEST_F(RelayBackendTest, NudgesAndThreadsShareTheSlotOfTheirDirection) {
    attach();
    const CircleNudge nudge{"n1", "p-me", "p-you", now()};
    EXPECT_TRUE(await<void>([&](auto done) { store.send(nudge, std::move(done)); }));
    // The thread takes the nudge along because both use the same slot; without it, the thread's
    // record would take the slot and leave the nudge out.
    auto sent = await<bool>([&](auto done) { store.sendThread(testing::touchThread("p-me", "p-you", {{"t1", 1}}), nudge, std::move(done)); });
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent.value());
    ASSERT_EQ(link->posts.size(), 2u);
    EXPECT_EQ(link->posts[0].key, RelayRecord::nudgeSlot(room, "p-me", "p-you"));
    EXPECT_EQ(link->posts[1].key, link->posts[0].key);
    EXPECT_EQ(link->posts[1].seconds, 86400);
}

TEST_F(RelayBackendTest, ALongThreadIsTrimmedOldestFirstAndAHopelessOneFails) {
    attach();
    std::vector<std::pair<std::string, std::int64_t>> touches;
    // The number at the end keeps ids unique once the letters repeat after 26. Times rise from
    // 1000 to 1029, so the last touch is the newest. Thirty touches stay below the 33 that
    // decoding refuses, which leaves the size in bytes as the reason for trimming.
    for (int i = 0; i < 30; ++i) touches.push_back({std::string(20, char('a' + i % 26)) + std::to_string(i), 1000 + i});
    auto sent = await<bool>([&](auto done) { store.sendThread(testing::touchThread("p-me", "p-you", touches), {}, std::move(done)); });
    ASSERT_TRUE(sent);
    const auto& kept = link->posts.back().record;
    EXPECT_LE(kept.size(), RelayBackend::recordLimit);
    const auto wire = std::get<RelayRecord::Thread>(RelayRecord::decode(kept)->body).wire;
    ASSERT_FALSE(wire["t"].empty());
    EXPECT_EQ(wire["t"].back()["a"], 1029) << "the newest touch stays";
    EXPECT_GT(wire["t"].front()["a"].get<int>(), 1000) << "the oldest went first";

    // Trimming only removes touches. An id of 1200 bytes stays too large even beside an empty
    // thread, so nothing is posted.
    CircleNudge huge{std::string(1200, 'z'), "p-me", "p-you", now()};
    const auto before = link->posts.size();
    auto hopeless = await<bool>([&](auto done) { store.sendThread(testing::touchThread("p-me", "p-you"), huge, std::move(done)); });
    ASSERT_FALSE(hopeless);
    EXPECT_TRUE(RelayBackend::NotConnected::is(hopeless.error()));
    EXPECT_EQ(link->posts.size(), before);
}

TEST_F(RelayBackendTest, TheOwnRecordEchoedBackOnlyConfirms) {
    hear({RelayRecord::Member{member("p-me", 1234.5)}});
    // The user's own record sets the confirmed time and stays out of members, which holds the
    // others only.
    EXPECT_EQ(store.confirmed, 1234.5);
    EXPECT_TRUE(store.members.empty());
    EXPECT_EQ(newsCount, 0);
}

TEST_F(RelayBackendTest, AnOlderMemberRecordIsIgnoredAndAnEqualOneReplaces) {
    hear({RelayRecord::Member{member("p-you", 200, "First")}});
    hear({RelayRecord::Member{member("p-you", 100, "Older")}});
    EXPECT_EQ(store.members.at("p-you").name, "First");
    EXPECT_EQ(newsCount, 1);
    // Only a strictly older record loses. At equal times the later arrival wins and counts as
    // news.
    hear({RelayRecord::Member{member("p-you", 200, "Same time")}});
    EXPECT_EQ(store.members.at("p-you").name, "Same time");
    EXPECT_EQ(newsCount, 2);
}

TEST_F(RelayBackendTest, NudgesExpireAndANewerOneReplacesItsDirection) {
    // One second more than a day old, so it is dropped on arrival.
    hear({RelayRecord::Nudge{{"old", "a", "b", now() - 86401}}});
    EXPECT_TRUE(store.nudges.empty());
    hear({RelayRecord::Nudge{{"n1", "a", "b", now() - 10}}});
    hear({RelayRecord::Nudge{{"n2", "a", "b", now() - 5}}});
    EXPECT_EQ(store.nudges.size(), 1u);
    EXPECT_TRUE(store.nudges.count("n2"));
    // "n0" goes the same way as "n2" but is older, so it does not replace it. "n3" runs in the
    // opposite direction and never competes with them.
    hear({RelayRecord::Nudge{{"n0", "a", "b", now() - 20}}});
    hear({RelayRecord::Nudge{{"n3", "b", "a", now() - 20}}});
    EXPECT_EQ(fetched().nudges.size(), 3u) << "an older nudge arriving late is kept beside the newer";
    // "n2" was 5 seconds old and is now exactly 86400, which is still allowed. The other two were
    // 20 seconds old, reach 86415 and are gone.
    loop.advance(86400 - 5);
    EXPECT_EQ(fetched().nudges.size(), 1u) << "a nudge exactly a day old stays";
}

TEST_F(RelayBackendTest, ALeavingMemberTakesTheirRecordAndNudges) {
    hear({RelayRecord::Member{member("p-x", 1)}});
    hear({RelayRecord::Member{member("p-y", 1)}});
    hear({RelayRecord::Nudge{{"n1", "p-x", "p-y", now()}}});
    // Nudges to the leaving member go as well as those from them; only "n3", which does not
    // involve "p-x", remains.
    hear({RelayRecord::Nudge{{"n2", "p-y", "p-x", now()}}});
    hear({RelayRecord::Nudge{{"n3", "p-y", "p-me", now()}}});
    newsCount = 0;
    hear({RelayRecord::Left{"p-x"}});
    EXPECT_FALSE(store.members.count("p-x"));
    EXPECT_EQ(store.nudges.size(), 1u);
    hear({RelayRecord::Left{"p-nobody"}});
    // The word of somebody unknown changes nothing in the store but still counts as news.
    EXPECT_EQ(newsCount, 2);
}

TEST_F(RelayBackendTest, OnlyTheOwnerNamedByTheInfoRecordClosesTheGroup) {
    // A closed group shows itself by fetch() failing with pastureGone. Any other error that is not
    // a CircleError fails the test here.
    const auto gone = [&] {
        auto result = await<CircleBackend::Fetched>([&](auto done) { store.fetch(std::move(done)); });
        if (result) return false;
        EXPECT_TRUE(CircleError::from(result.error()));
        return CircleError::from(result.error())->kind() == CircleError::Kind::pastureGone;
    };
    // No info record has named an owner yet, so this word cannot take effect, although it names
    // the user.
    hear({RelayRecord::Closed{"p-me"}});
    EXPECT_FALSE(store.closed);
    EXPECT_EQ(fetched().members.size(), 0u);
    hear({RelayRecord::Info{"p-owner", "Hill", 1}});
    newsCount = 0;
    hear({RelayRecord::Closed{"p-mallory"}});
    EXPECT_FALSE(gone()) << "a member who is not the owner cannot end the group for everybody";
    EXPECT_EQ(newsCount, 0);
    hear({RelayRecord::Closed{"p-owner"}});
    EXPECT_TRUE(gone());
    EXPECT_EQ(newsCount, 1);
}

TEST_F(RelayBackendTest, AClosedRecordReplayedBeforeTheInfoCountsOnceTheOwnerIsKnown) {
    hear({RelayRecord::Closed{"p-owner"}});
    EXPECT_FALSE(store.closed);
    // The early closing word was held back and is now matched against the owner. In the second
    // backend the names differ, and the group stays open.
    hear({RelayRecord::Info{"p-owner", "Hill", 1}});
    EXPECT_TRUE(store.closed);

    RelayBackend other{keep, room};
    other.heard(*RelayRecord{RelayRecord::Closed{"p-mallory"}}.encoded());
    other.heard(*RelayRecord{RelayRecord::Info{"p-owner", "Hill", 1}}.encoded());
    EXPECT_FALSE(other.closed);
}

TEST_F(RelayBackendTest, TheTitleComesOnlyFromTheOwner) {
    hear({RelayRecord::Info{"p-owner", "Hill", 1}});
    // The first info record settles who the owner is; a later one under another name changes
    // neither owner nor title, even with a newer date.
    hear({RelayRecord::Info{"p-mallory", "Mallory's now", 2}});
    EXPECT_EQ(store.title, "Hill");
    EXPECT_EQ(store.owner, "p-owner");
    hear({RelayRecord::Info{"p-owner", "Hill and dale", 3}});
    EXPECT_EQ(store.title, "Hill and dale");

    // The user's own group: nobody else's info or closed record counts, not even the first one heard.
    RelayBackend mine{RelayKeep{keep.secret, "ticket", true, "p-me"}, room};
    mine.heard(*RelayRecord{RelayRecord::Info{"p-mallory", "Taken", 1}}.encoded());
    mine.heard(*RelayRecord{RelayRecord::Closed{"p-mallory"}}.encoded());
    EXPECT_FALSE(mine.title);
    EXPECT_FALSE(mine.closed);
}

TEST_F(RelayBackendTest, MembersBeyondTheGroupLimitAreLeftOut) {
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    // Nine arrive for five places: "p-0" to "p-4" are held, and "p-5" to "p-8" are turned away
    // with a single log line between them.
    for (int i = 0; i < 9; ++i) hear({RelayRecord::Member{member("p-" + std::to_string(i), 10)}});
    ASSERT_EQ(store.members.size(), 5u) << "five others and the user make six";
    EXPECT_TRUE(store.members.contains("p-4"));
    EXPECT_FALSE(store.members.contains("p-5"));
    EXPECT_EQ(fetched().members.size(), 5u);
    EXPECT_EQ(log.count("more than six members"), 1u) << "told once";
    hear({RelayRecord::Member{member("p-2", 20, "Newer")}});
    EXPECT_EQ(store.members.at("p-2").name, "Newer") << "a held member still updates";
    // The limit looks at who is held at the moment, so a member turned away earlier gets in with
    // their next record.
    hear({RelayRecord::Left{"p-0"}});
    hear({RelayRecord::Member{member("p-7", 10)}});
    EXPECT_TRUE(store.members.contains("p-7")) << "a place freed by leaving is taken again";
}

TEST_F(RelayBackendTest, AThreadFromSomebodyNoMemberRecordNamesWaitsForThatMember) {
    hear({RelayRecord::Thread{threadWire("p-x", "p-me", {{"t1", 1}}), {}}});
    hear({RelayRecord::Thread{threadWire("p-x", "p-me", {{"t2", 1}}), {}}});
    EXPECT_TRUE(threads.empty());
    // Twenty unknown senders must not push out the thread that waits for "p-x".
    for (int i = 0; i < 20; ++i) hear({RelayRecord::Thread{threadWire("p-fake" + std::to_string(i), "p-me", {{"t", 1}}), {}}});
    hear({RelayRecord::Member{member("p-x", 10)}});
    ASSERT_EQ(threads.size(), 1u) << "only the latest waiting thread of that sender";
    EXPECT_EQ(threads[0].touches.at(0).id, "t2");
    // Delivery empties the waiting place, so a further member record does not hand over the same
    // thread again.
    hear({RelayRecord::Member{member("p-x", 11)}});
    EXPECT_EQ(threads.size(), 1u);
    hear({RelayRecord::Thread{threadWire("p-me", "p-x", {{"u", 1}}), {}}});
    EXPECT_EQ(threads.size(), 2u) << "the user's own threads echo back at once";
}

TEST_F(RelayBackendTest, ThreadsAndTitlesReachTheHub) {
    hear({RelayRecord::Member{member("p-x", 1)}});
    newsCount = 0;
    // A thread between two others is passed on as well, and it reaches onThread without counting
    // as news.
    hear({RelayRecord::Thread{threadWire("p-x", "p-y", {{"t", 1}}), {}}});
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].from, "p-x");
    EXPECT_EQ(newsCount, 0);
    hear({RelayRecord::Info{"p-owner", "Hill", 1}});
    EXPECT_EQ(store.title, "Hill");
    EXPECT_EQ(newsCount, 1);
    // An empty name makes the record undecodable, so like the garbage after it, it leaves no
    // trace.
    store.heard("{\"circle\":{\"kind\":\"left\",\"by\":\"\"}}");
    store.heard("garbage");
    EXPECT_EQ(newsCount, 1);
}

TEST_F(RelayBackendTest, OnlyTheOwnerAnnouncesAndClosesWhileMembersLeave) {
    attach();
    store.announce("Hill");
    EXPECT_TRUE(link->posts.empty());
    EXPECT_TRUE(store.leave());
    ASSERT_EQ(link->posts.size(), 1u);
    EXPECT_FALSE(link->posts[0].key) << "the leaving word is live only";
    // The slot is dropped as well, because the live word alone would leave the stored member
    // record behind.
    EXPECT_EQ(link->drops, std::vector<std::string>{RelayRecord::memberSlot(room, "p-me")});

    RelayBackend owned{RelayKeep{keep.secret, "ticket", true, "p-owner"}, room};
    owned.link = link;
    link->isReady = false;
    // An announcement without a ready link is not queued, so the owner has to announce again once
    // the link is up.
    owned.announce("Hill");
    EXPECT_EQ(link->posts.size(), 1u);
    EXPECT_FALSE(owned.leave());
    link->isReady = true;
    owned.announce("Hill");
    EXPECT_EQ(link->posts.back().key, "info");
    EXPECT_TRUE(owned.leave());
    EXPECT_EQ(link->posts.back().key, "closed");
    EXPECT_EQ(link->posts.back().seconds, 2592000);
}

TEST_F(RelayBackendTest, RemovingAndFetchingThreadsNeverFail) {
    EXPECT_TRUE(await<void>([&](auto done) { store.remove({"n1", "n2"}, std::move(done)); }));
    // Threads arrive through onThread, so fetching them gives an empty list rather than an error,
    // even without a link.
    auto listed = await<std::vector<TouchThread>>([&](auto done) { store.fetchThreads(std::move(done)); });
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed.value().empty());
}

TEST_F(RelayBackendTest, MembersAreJudgedByWhenTheRelayHadThemNotByTheirClocks) {
    struct Case {
        const char* id;
        double updated;               // by the member's clock, relative to now
        std::optional<double> stamp;  // the relay's, relative to now
        double kept;                  // what the store keeps, relative to now
    };
    // A relay stamp replaces the member's own time, whichever way that clock is wrong: -7200 with
    // a stamp of -7100 is kept as -7100. Without a stamp the member's time is used but capped at
    // the present, so 3600 ahead becomes 0.
    for (const Case c : {Case{"p-ahead", 365 * 86400.0, 0.0, 0}, Case{"p-ahead2", 3600, std::nullopt, 0},
                         Case{"p-behind", -1800, 0.0, 0}, Case{"p-replayed", -7200, -7100.0, -7100},
                         Case{"p-true", -10, -9.5, -9.5}}) {
        const auto stamp = c.stamp ? std::optional<double>(now() + *c.stamp) : std::nullopt;
        store.heard(*RelayRecord{RelayRecord::Member{member(c.id, now() + c.updated)}}.encoded(), stamp);
        ASSERT_TRUE(store.members.contains(c.id)) << c.id;
        EXPECT_DOUBLE_EQ(store.members.at(c.id).updated, now() + c.kept) << c.id;
    }
    // A clock a year ahead no longer keeps a member awake for ever; one half an hour behind is not asleep at once.
    EXPECT_FALSE(store.members.at("p-behind").isOffline(now() + 60));
    // Its time was brought back to the present, so it counts as offline after 1501 seconds of
    // silence, not a year later.
    EXPECT_TRUE(store.members.at("p-ahead").isOffline(now() + 1501));

    const double ahead = now() + 365 * 86400.0;
    hear({RelayRecord::Nudge{{"n1", "p-ahead", "p-me", ahead}}});
    ASSERT_TRUE(store.nudges.contains("n1"));
    // The future time is capped at arrival. Otherwise the day would only start to run a year from
    // now, and the nudge would outlive the advance below.
    EXPECT_EQ(store.nudges.at("n1").at, now());
    loop.advance(86401);
    EXPECT_TRUE(fetched().nudges.empty()) << "a nudge from the future runs out a day after it was heard";
}

} // namespace
} // namespace fernlow::circle
