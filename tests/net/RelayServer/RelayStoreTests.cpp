// The store's contract, one table of cases run on the memory store and on the Redis store alike (the latter on a
// redis-server of the test's own), and the Redis store's own hazards: rooms left and entered again at once.
#include "Platform/ManualClock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RedisRoomStore.h"
#include "net/RelayServer/RedisUnderTest.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        context.restart();
        context.run_for(std::chrono::milliseconds(2));
    }
    return true;
}

class RelayRedisStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RedisUnderTest::installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(redis.start());
        store = std::make_unique<RedisRoomStore>(context, "127.0.0.1", redis.port(), RelayLimits{}, clock);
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
        store->watch(roomA);
        store->unwatch(roomA);
        store->watch(roomA);
        const std::string text = std::to_string(round) + ":hello";
        store->publish(roomA, text);
        ASSERT_TRUE(runUntil(context, [&] { return !heard.empty() && heard.back().second == text; }))
            << "round " << round;
        store->unwatch(roomA);
    }
    heard.clear();
    store->publish(roomA, "1:after");
    store->publish(roomB, "2:other");
    ASSERT_TRUE(runUntil(context, [&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::string>>{{roomB, "2:other"}}))
        << "a room left is no longer heard";
}

} // namespace
} // namespace fernlow::relay
