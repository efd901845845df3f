// The store's contract, one table of cases run on the memory store and on the Redis store alike (the latter on a
// redis-server of the test's own), and the Redis store's own hazards: rooms left and entered again at once.
#include "Platform/ManualClock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RedisRoomStore.h"
#include "net/RelayServer/RedisUnderTest.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace fernlow::relay {
namespace {

using testing::RedisUnderTest;

const std::string roomA(64, 'a');
const std::string roomB(64, 'b');

// Runs the io_context until the condition holds or a few seconds have passed.
bool runUntil(boost::asio::io_context& context, const std::function<bool()>& condition, double seconds = 5) {
    // The condition is tested before the deadline, so one that already holds returns true even
    // when the time allowed is zero.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // An io_context that has run out of work counts as stopped, and run_for would then return
        // at once without running anything queued later; restart() clears that before each slice.
        context.restart();
        context.run_for(std::chrono::milliseconds(2));
    }
    return true;
}

enum class StoreKind { memory, redis };

// One store of either kind on a clock the test moves. The Redis store's records and codes expire on Redis's own
// clock, so time passes for real there too, and the cases use lifetimes of a fraction of a second.
class RelayStoreContractTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The bounds are small enough for a dozen records to reach every one of them: three keys and
    // 4096 bytes to a room, 6000 bytes over all rooms, and a share of 1024 bytes a room.
    static RelayLimits bounded() {
        RelayLimits limits;
        limits.keptPerRoom = 3;
        limits.keptBytesPerRoom = 4096;
        limits.keptBytesTotal = 6000;
        limits.keptBytesShare = 1024;
        return limits;
    }

    // A skip or a failed ASSERT here keeps the case's body from running, so no case meets a null
    // store. The Redis store is handed over only once it reports itself available, since the cases
    // expect their first call to be answered.
    void SetUp() override {
        if (GetParam() == StoreKind::memory) {
            store = std::make_unique<MemoryRoomStore>(limits, clock);
            return;
        }
        if (!RedisUnderTest::installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(redis.start());
        auto shared = std::make_unique<RedisRoomStore>(context, "127.0.0.1", redis.port(), limits, clock);
        ASSERT_TRUE(runUntil(context, [&] { return shared->available(); }));
        store = std::move(shared);
    }

    // Turns a callback call into a plain return value: start is given the callback to pass on, and
    // the context runs until that callback has filled result. The memory store is not given the
    // context, so its answers do not depend on running it. With no answer in time the expectation
    // fails and value() throws, which ends the case instead of letting it go on with an invented
    // answer.
    template <class T, class Start> T await(Start start) {
        std::optional<T> result;
        start([&](T value) { result.emplace(std::move(value)); });
        EXPECT_TRUE(runUntil(context, [&] { return result.has_value(); }));
        return std::move(result.value());
    }

    RoomStore::Kept keep(const std::string& room, const std::string& key, const std::string& text, double seconds) {
        return await<RoomStore::Kept>([&](auto done) { store->keep(room, key, text, seconds, done); });
    }
    // The store answers with an optional list. Unwrapping it here lets the cases compare plain
    // vectors, and an answer without a list throws rather than passing for an empty room.
    std::vector<std::string> replay(const std::string& room) {
        return await<std::optional<std::vector<std::string>>>([&](auto done) { store->replay(room, done); }).value();
    }
    void drop(const std::string& room, const std::string& key) {
        store->drop(room, key);
        replay(room); // the drop has been carried out before the next answer
    }
    // The manual clock moves for both kinds, as the Redis store is built on it too; only the Redis
    // case also has to wait.
    void pass(double seconds) {
        clock.advance(seconds);
        if (GetParam() == StoreKind::redis) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    // The store is declared after the server, context, clock and limits it is built from, so it is
    // destroyed first, while they all still exist.
    RedisUnderTest redis;
    boost::asio::io_context context;
    platform::ManualClock clock{1'700'000'000, 50};
    RelayLimits limits = bounded();
    std::unique_ptr<RoomStore> store;
};

TEST_P(RelayStoreContractTest, KeptRecordsReplaceByKeyReplayInWriteOrderAndExpire) {
    EXPECT_EQ(keep(roomA, "m1", "1:first", 60), RoomStore::Kept::kept);
    // On Redis this lifetime runs in real time, so the first replay below has to come within 0.3
    // seconds of this write. The later pass of 0.35 then takes the record over its end.
    EXPECT_EQ(keep(roomA, "info", "2:title", 0.3), RoomStore::Kept::kept);
    EXPECT_EQ(keep(roomB, "m1", "3:elsewhere", 60), RoomStore::Kept::kept);
    EXPECT_EQ(keep(roomA, "m1", "4:second", 60), RoomStore::Kept::kept);
    // Replacing m1 moved it to the end: it was written first, but its second write came after
    // info, so the title is replayed before it. The record of the same key in roomB does not show
    // up here.
    EXPECT_EQ(replay(roomA), (std::vector<std::string>{"2:title", "4:second"}));

    pass(0.35);
    EXPECT_EQ(replay(roomA), (std::vector<std::string>{"4:second"})) << "a record goes when its seconds are up";
    drop(roomA, "m1");
    // Dropping a key that was never kept must change nothing and raise no error.
    drop(roomA, "never-kept");
    EXPECT_TRUE(replay(roomA).empty());
    EXPECT_EQ(replay(roomB), (std::vector<std::string>{"3:elsewhere"}));
}

TEST_P(RelayStoreContractTest, KeptRecordsAreBoundedPerRoomAndOverall) {
    // Each step in turn, on one store: what is kept counts for the steps after it.
    struct Step {
        std::string room;
        std::string key;
        std::size_t bytes;
        RoomStore::Kept kept;
        const char* why;
    };
    const std::string roomC(64, 'c'), roomD(64, 'd'), roomE(64, 'e');
    // The key counts along with the text: "big" with 4096 bytes makes 4099, over the room's 4096.
    // Room A ends at 7 bytes and room B adds 4003, making 4010. Room C's 2003 would reach 6013,
    // over 6000, but its 1103 gives 5113, below the last eighth, which starts at 5250. Room D's
    // 202 enters that eighth, at 5315, being within its share of 1024. Room C's next 204 would
    // take it to 1307, past its share, and room E's 902 would make 6217.
    const std::vector<Step> steps{
        {roomA, "a", 1, RoomStore::Kept::kept, ""},
        {roomA, "b", 1, RoomStore::Kept::kept, ""},
        {roomA, "c", 1, RoomStore::Kept::kept, ""},
        {roomA, "d", 1, RoomStore::Kept::full, "a fourth key"},
        {roomA, "c", 2, RoomStore::Kept::kept, "replacing a key is always room for it"},
        {roomB, "big", 4096, RoomStore::Kept::full, "over the room's bytes"},
        {roomB, "big", 4000, RoomStore::Kept::kept, ""},
        {roomC, "big", 2000, RoomStore::Kept::crowded, "over the relay's bytes: full for now, not for good"},
        {roomC, "big", 1100, RoomStore::Kept::kept, "the relay's last eighth is still free"},
        {roomD, "m1", 200, RoomStore::Kept::kept, "a newcomer's small record takes the last eighth"},
        {roomC, "more", 200, RoomStore::Kept::crowded, "a room past its share gives way"},
        {roomE, "m1", 900, RoomStore::Kept::crowded, "within its share, but over the relay's bytes"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(keep(step.room, step.key, std::string(step.bytes, 'z'), 60), step.kept)
            << step.room.front() << "/" << step.key << " " << step.bytes << ": " << step.why;
    }
    // The refused fourth key left nothing behind, and replacing "c" did not add a record.
    EXPECT_EQ(replay(roomA).size(), 3u);
    // This takes 4003 bytes off the 5315, leaving 1312, so the 902 bytes that were refused to room
    // E above now fit, for 2214 in all.
    drop(roomB, "big");
    EXPECT_EQ(keep(roomE, "m1", std::string(900, 'z'), 60), RoomStore::Kept::kept) << "a dropped record makes room";

    EXPECT_EQ(keep(roomB, "brief", std::string(2800, 'z'), 0.3), RoomStore::Kept::kept);
    // The brief record brought the total to 5019. These 905 bytes would make 5924, still under
    // 6000 but inside the last eighth, and room C already holds 1103, more than its share, so it
    // is turned away.
    EXPECT_EQ(keep(roomC, "later", std::string(900, 'z'), 60), RoomStore::Kept::crowded);
    pass(0.35);
    // Expired bytes have to leave the total as well as the replay. With the brief record's 2805
    // gone the total is 2214 again, and the same write that was crowded out goes in.
    store->tidy();
    EXPECT_EQ(keep(roomC, "later", std::string(900, 'z'), 60), RoomStore::Kept::kept) << "expired records make room";
}

TEST_P(RelayStoreContractTest, CodesAreTakenOnceAndRunOut) {
    const auto registerCode = [&](const std::string& code, const std::string& secret, double seconds) {
        return await<RoomStore::Registered>([&](auto done) { store->registerCode(code, {secret, roomA}, seconds, done); });
    };
    const auto claim = [&](const std::string& code) {
        return await<RoomStore::Claim>([&](auto done) { store->claimCode(code, done); });
    };
    EXPECT_EQ(registerCode("123456", "S1", 300), RoomStore::Registered::registered);
    // A code still waiting to be claimed cannot be overwritten: the claim below returns S1, not
    // S2.
    EXPECT_EQ(registerCode("123456", "S2", 300), RoomStore::Registered::taken);
    const auto first = claim("123456");
    EXPECT_EQ(first.outcome, RoomStore::Claim::Outcome::claimed);
    EXPECT_EQ(first.code.secret, "S1");
    EXPECT_EQ(first.code.room, roomA);
    // A used code, an expired one and one never registered all give the same outcome, so a claimer
    // cannot tell them apart.
    EXPECT_EQ(claim("123456").outcome, RoomStore::Claim::Outcome::unknown) << "used";
    EXPECT_EQ(claim("654321").outcome, RoomStore::Claim::Outcome::unknown) << "never registered";

    EXPECT_EQ(registerCode("222222", "S3", 0.3), RoomStore::Registered::registered);
    // Two codes expire together because claiming the first might itself clear it. The second is
    // registered again without any claim before it, which shows that running out alone frees a
    // code.
    EXPECT_EQ(registerCode("333333", "S4", 0.3), RoomStore::Registered::registered);
    pass(0.35);
    EXPECT_EQ(claim("222222").outcome, RoomStore::Claim::Outcome::unknown) << "expired";
    EXPECT_EQ(registerCode("333333", "S5", 300), RoomStore::Registered::registered) << "an expired code is free again";
}

// Only the manual clock is moved here, with no real wait, so the Redis store too must take its
// windows from that clock and not from Redis's own.
TEST_P(RelayStoreContractTest, CountersCountPerWindow) {
    std::vector<long long> seen;
    const auto count = [&](int add) {
        // Adding 0 reads the counter without raising it, which is why 2 appears twice in the
        // expected list.
        seen.push_back(await<std::optional<long long>>([&](auto done) { store->count("claim/x", 60, add, done); }).value());
    };
    // 6000 is a multiple of 60, so a window starts exactly here. The count at 6059.9 still falls
    // in it and gives 3; the one at 6060 opens the next window and gives 1.
    clock.setNow(6000);
    count(1);
    count(1);
    count(0);
    clock.advance(59.9);
    count(1);
    clock.advance(0.1);
    count(1);
    EXPECT_EQ(seen, (std::vector<long long>{1, 2, 2, 3, 1}));
}

// Each case runs once per store, under a name ending in Memory or Redis. Where redis-server is not
// installed the Redis half is skipped and the memory half still runs.
INSTANTIATE_TEST_SUITE_P(Stores, RelayStoreContractTest, ::testing::Values(StoreKind::memory, StoreKind::redis),
                         [](const auto& info) { return info.param == StoreKind::memory ? "Memory" : "Redis"; });

class RelayRedisStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RedisUnderTest::installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(redis.start());
        store = std::make_unique<RedisRoomStore>(context, "127.0.0.1", redis.port(), RelayLimits{}, clock);
        // Set before the context first runs, so no text can arrive without a receiver. Texts are
        // recorded with their room in the order they are delivered.
        store->setDelivery([this](const std::string& room, const std::string& text) { heard.emplace_back(room, text); });
        ASSERT_TRUE(runUntil(context, [&] { return store->available(); }));
    }

    RedisUnderTest redis;
    boost::asio::io_context context;
    platform::ManualClock clock{1'700'000'000, 50};
    std::unique_ptr<RedisRoomStore> store;
    std::vector<std::pair<std::string, std::string>> heard;
};

TEST_F(RelayRedisStoreTest, ARoomLeftAndEnteredAgainAtOnceKeepsHearingItsTraffic) {
    // The last member leaving and a new one coming in the same moment: the room's channel is left and subscribed
    // again while the first answer is still on its way.
    store->watch(roomB);
    for (int round = 0; round < 200; ++round) {
        // The context does not run between these calls, so no answer from Redis can be handled
        // before all three are made.
        store->watch(roomA);
        store->unwatch(roomA);
        store->watch(roomA);
        // The round's number makes every text different, so an echo from an earlier round cannot
        // satisfy the wait below.
        const std::string text = std::to_string(round) + ":hello";
        store->publish(roomA, text);
        ASSERT_TRUE(runUntil(context, [&] { return !heard.empty() && heard.back().second == text; }))
            << "round " << round;
        store->unwatch(roomA);
    }
    heard.clear();
    // Silence cannot be waited for directly, so roomB, watched since the start, serves as the
    // marker: its text is published second, and once it is heard the one for roomA has had its
    // turn. The exact comparison then fails if roomA's text was delivered as well.
    store->publish(roomA, "1:after");
    store->publish(roomB, "2:other");
    ASSERT_TRUE(runUntil(context, [&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::string>>{{roomB, "2:other"}}))
        << "a room left is no longer heard";
}

// A room's first member writes at once after joining, before Redis has answered the room's SUBSCRIBE: the texts and
// the records it writes wait for the subscription, so that it hears them, in the order written.
TEST_F(RelayRedisStoreTest, TextsWrittenWhileTheRoomsSubscriptionIsOnItsWayAreHeardInOrder) {
    // Many rooms entered at once put their SUBSCRIBEs in a queue on one connection, while the texts go out on the
    // other: the last rooms' texts would reach Redis before their subscriptions.
    constexpr int rooms = 3000;
    constexpr int writing = 20;
    // Sixty letters and a number from 1000 to 3999 always make 64 characters, the length of the
    // other room names here.
    const auto roomOf = [](int i) { return std::string(60, 'f') + std::to_string(1000 + i); };
    for (int i = 0; i < rooms; ++i) store->watch(roomOf(i));
    std::vector<std::string> expected;
    // Only the last 20 rooms write, those at the end of the queue. The context has not run since
    // the first watch, so none of their subscriptions can have been confirmed to the store yet.
    for (int i = rooms - writing; i < rooms; ++i) {
        store->publish(roomOf(i), "1:first " + std::to_string(i));
        // A kept record is delivered to the room like a published text, so it must be heard
        // between the two published around it. That makes 3 texts a room and 60 in all.
        store->keep(roomOf(i), "k", "2:kept " + std::to_string(i), 60, [](RoomStore::Kept) {});
        store->publish(roomOf(i), "3:after " + std::to_string(i));
        for (const char* text : {"1:first ", "2:kept ", "3:after "}) expected.push_back(text + std::to_string(i));
    }
    // The result is not checked here: if the wait runs out, the comparisons below show which room
    // missed which text.
    runUntil(context, [&] { return heard.size() >= expected.size(); });
    std::map<std::string, std::vector<std::string>> byRoom;
    // Order is promised within a room only, so the texts are sorted by room before comparing. A
    // room that heard nothing gets an empty list from the map and fails its comparison.
    for (const auto& [room, text] : heard) byRoom[room].push_back(text);
    for (int i = rooms - writing; i < rooms; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(byRoom[roomOf(i)], (std::vector<std::string>{"1:first " + n, "2:kept " + n, "3:after " + n}));
    }
}

// Records kept by an earlier relay, under the names it used (one relay-wide write counter, no hash tags), are
// replayed, replaced, dropped and counted against the relay's bytes as if kept under the new names.
TEST_F(RelayRedisStoreTest, RecordsKeptUnderTheOldNamesAreStillReplayedAndCounted) {
    redisContext* direct = redisConnect("127.0.0.1", redis.port());
    // redisConnect reports failure either by a null pointer or by err in the context it returns,
    // so both are looked at.
    ASSERT_TRUE(direct && !direct->err);
    // Sends one command on a blocking connection of its own, beside the store's. String and
    // integer replies come back as text; anything else, such as a status, an error or a missing
    // key, comes back as an empty string. The argument pointers refer into words, which lives
    // until the call is over.
    const auto run = [&](std::vector<std::string> words) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(direct, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        std::string answer = reply && reply->type == REDIS_REPLY_STRING    ? std::string(reply->str, reply->len)
                             : reply && reply->type == REDIS_REPLY_INTEGER ? std::to_string(reply->integer)
                                                                           : "";
        freeReplyObject(reply);
        return answer;
    };
    const std::string oldRecord = "fernlow:record:" + roomA + ":";
    // Writes everything the earlier relay left for one record: the text with its expiry, its place
    // in the room's order, its size, its entry by expiry, and its part of the byte total. The size
    // is key plus text, so flock1 with "100:flock" counts 6 + 9 = 15 and m-daisy 7 + 9 = 16, 31
    // together.
    const auto keepOld = [&](const std::string& key, const std::string& text, int order) {
        run({"SET", oldRecord + key, text, "PX", "60000"});
        run({"ZADD", "fernlow:order:" + roomA, std::to_string(order), key});
        run({"HSET", "fernlow:kept:sizes", oldRecord + key, std::to_string(key.size() + text.size())});
        run({"ZADD", "fernlow:kept:expiry", "99999999999999", oldRecord + key});
        run({"INCRBY", "fernlow:kept:bytes", std::to_string(key.size() + text.size())});
        run({"INCR", "fernlow:writes"});
    };
    keepOld("flock1", "100:flock", 41);
    keepOld("m-daisy", "101:daisy", 42);

    const auto replay = [&] {
        // The outer optional tells whether an answer came at all, the inner one is the store's own
        // answer. With either missing the list reads as empty, and a missing answer has also
        // failed the expectation.
        std::optional<std::optional<std::vector<std::string>>> result;
        store->replay(roomA, [&](std::optional<std::vector<std::string>> texts) { result.emplace(std::move(texts)); });
        EXPECT_TRUE(runUntil(context, [&] { return result.has_value(); }));
        return result.value_or(std::nullopt).value_or(std::vector<std::string>{});
    };
    EXPECT_EQ(replay(), (std::vector<std::string>{"100:flock", "101:daisy"})) << "the old records, in their order";

    std::optional<RoomStore::Kept> kept;
    store->keep(roomA, "m-iris", "102:iris", 60, [&](RoomStore::Kept k) { kept = k; });
    ASSERT_TRUE(runUntil(context, [&] { return kept.has_value(); }));
    EXPECT_EQ(*kept, RoomStore::Kept::kept);
    // Without the reset the next wait would end at once on the first keep's answer.
    kept.reset();
    store->keep(roomA, "flock1", "103:flock", 60, [&](RoomStore::Kept k) { kept = k; });
    ASSERT_TRUE(runUntil(context, [&] { return kept.has_value(); }));
    EXPECT_EQ(replay(), (std::vector<std::string>{"101:daisy", "102:iris", "103:flock"}))
        << "a new write goes after the old ones and replaces the old record of its key";
    // Only flock1 and m-iris were written, yet the old order and the old m-daisy record are gone
    // while m-daisy is still replayed: the room's old records are moved to the new names, not just
    // read where they lie.
    EXPECT_EQ(run({"EXISTS", "fernlow:order:" + roomA}), "0");
    EXPECT_EQ(run({"EXISTS", oldRecord + "m-daisy"}), "0");

    // These drops report nothing back; the replay that follows waits for them.
    for (const char* key : {"flock1", "m-daisy", "m-iris"}) store->drop(roomA, key);
    EXPECT_EQ(replay(), std::vector<std::string>{});
    // Zero is reached only if the 31 bytes of the old records are taken off exactly once, along
    // with what the new writes added. A missing counter would read as an empty string, so the key
    // itself must still be there, holding 0.
    EXPECT_EQ(run({"GET", "fernlow:kept:bytes"}), "0") << "the relay's count of kept bytes comes back to nothing";
    // HLEN gives 0 for a hash that no longer exists, so this holds whether the emptied hash is
    // there or not.
    EXPECT_EQ(run({"HLEN", "fernlow:kept:sizes"}), "0");
    redisFree(direct);
}

} // namespace
} // namespace fernlow::relay
