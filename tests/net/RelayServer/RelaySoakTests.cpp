// A bounded soak of two relays of two threads each over one Redis: honest members keeping records and waiting for
// each to come back, while others churn in and out, flood with messages, records and oversize frames, and stop
// reading, and the Redis is restarted once. It fails on a crash, on a record acknowledged to its writer that is not
// replayed at the end, and on an honest member refused or cut off while the Redis was up. Not run by ctest: the
// whole run of scripts/test runs it, with its log kept aside.
#include "net/RelayServer/BareMember.h"
#include "net/RelayServer/RedisUnderTest.h"
#include "net/RelayServer/RelayUnderTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::relay {
namespace {

using testing::RedisUnderTest;
using testing::RelayUnderTest;
using Member = testing::BareMember<boost::beast::tcp_stream>;
using Clock = std::chrono::steady_clock;

std::string roomId(int n) {
    std::string room(64, 'e');
    const std::string tail = std::to_string(n);
    std::copy(tail.begin(), tail.end(), room.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return room;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Soak {
public:
    // Every client comes from one address here, so the per-address limits are opened up; the rest are the defaults.
    static RelayLimits limits() {
        RelayLimits limits;
        limits.socketsPerAddress = 10'000;
        limits.connectionsPerAddress = 10'000;
        limits.upgradesPerMinute = 1'000'000;
        return limits;
    }

    Soak() : redis_(true) {}

    bool start() {
        if (!redis_.start()) return false;
        for (int i = 0; i < 2; ++i) {
            relays_.push_back(std::make_unique<RelayUnderTest>(
                RelayUnderTest::Options{false, limits(), redis_.store(), std::vector<std::uint8_t>(32, 5), 2}));
        }
        // The relays reach their Redis.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    }

    RelayUnderTest& relay(int i) { return *relays_[static_cast<std::size_t>(i) % relays_.size()]; }

    // Whether a refusal or a cut is excused: while the Redis is down and for a grace after it is back, in which the
    // relays find it again with their back-off.
    bool excused() const { return Clock::now() < excusedUntil_.load(); }

    void restartRedis() {
        excusedUntil_ = Clock::time_point::max();
        redis_.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ASSERT_TRUE(redis_.start());
        excusedUntil_ = Clock::now() + std::chrono::seconds(8);
    }

    void fail(const std::string& what) {
        std::lock_guard lock(mutex_);
        if (failures_.size() < 20) failures_.push_back(what);
    }
    std::vector<std::string> failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }

    std::atomic<bool> running{true};

private:
    RedisUnderTest redis_;
    std::vector<std::unique_ptr<RelayUnderTest>> relays_;
    std::atomic<Clock::time_point> excusedUntil_{Clock::time_point::min()};
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

// Whether the record came back to its writer (which the relay does once it is kept) within a few seconds.
bool keepAndHear(Member& member, const std::string& key, const std::string& value) {
    if (member.write("keep:" + key + ":3600:" + value) != 0) return false;
    const auto asked = Clock::now();
    while (since(asked) < 5) {
        const auto text = member.readWithin(5 - since(asked));
        if (!text) return false;
        if (text->size() > value.size() && text->compare(text->size() - value.size() - 1, std::string::npos, ":" + value) == 0) {
            return true;
        }
    }
    return false;
}

struct Acknowledged {
    long long last = 0;  // of the record it keeps again and again
    bool early = false;  // the record it keeps once, at its first admission
};

// Keeps one record once, and another again and again, each time waiting for it to come back, and comes back with a
// short back-off when its socket ends; now and then it leaves and comes back of its own accord.
Acknowledged honest(Soak& soak, int id, const std::string& room) {
    const std::string me = "h" + std::to_string(id);
    long long next = 1;
    Acknowledged acknowledged;
    double backoff = 0.05;
    while (soak.running) {
        Member member;
        const int status = member.open(soak.relay(id).port(), room, soak.relay(id).server().tickets().issue(room));
        if (status != 101) {
            if (!soak.excused()) soak.fail(me + " was refused with " + std::to_string(status));
            std::this_thread::sleep_for(std::chrono::duration<double>(backoff));
            backoff = std::min(backoff * 2, 1.0);
            continue;
        }
        backoff = 0.05;
        if (!acknowledged.early) {
            acknowledged.early = keepAndHear(member, "e-" + me, me + "-early");
            if (!acknowledged.early) {
                if (!soak.excused()) soak.fail(me + " did not hear its first record back");
                continue;
            }
        }
        for (int round = 0; round < 25 && soak.running; ++round, ++next) {
            if (!keepAndHear(member, "m-" + me, me + "-" + std::to_string(next))) {
                if (!soak.excused()) {
                    soak.fail(me + " lost its socket or its echo (close code " + std::to_string(member.closeCode()) + ")");
                }
                break;
            }
            acknowledged.last = next;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    return acknowledged;
}

// Members that come and go at once, in the honest rooms and others.
void churn(Soak& soak, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    while (soak.running) {
        const std::string room = roomId(static_cast<int>(random() % 12));
        Member member;
        if (member.open(soak.relay(static_cast<int>(random())).port(), room,
                        soak.relay(0).server().tickets().issue(room)) == 101 &&
            random() % 2) {
            member.write("hello");
        }
    }
}

// A member over every limit it can reach: messages faster than allowed, records over its room's bounds, frames over
// the longest message, and one that never reads.
void flood(Soak& soak, int kind) {
    const std::string room = roomId(100 + kind);
    while (soak.running) {
        Member member;
        if (member.open(soak.relay(kind).port(), room, soak.relay(0).server().tickets().issue(room)) != 101) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        for (int i = 0; i < 400 && soak.running; ++i) {
            int written = 0;
            switch (kind) {
            case 0: written = member.write("flood " + std::to_string(i)); break;
            case 1: written = member.write("keep:k" + std::to_string(i) + ":60:" + std::string(1500, 'x')); break;
            case 2: written = member.write(std::string(3000, 'o')); break;
            }
            if (written != 0) break;
        }
        member.readWithin(0.2);
    }
}

// Sits in an honest room and never reads, until the relay gives up on it.
void slowReader(Soak& soak, const std::string& room) {
    while (soak.running) {
        Member member;
        if (member.open(soak.relay(1).port(), room, soak.relay(1).server().tickets().issue(room)) != 101) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        for (int i = 0; i < 200 && soak.running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(RelaySoak, DISABLED_ChurnFloodsAndARedisRestartLoseNoAcknowledgedRecordAndRefuseNoHonestClient) {
    if (!RedisUnderTest::installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    Soak soak;
    ASSERT_TRUE(soak.start());
    constexpr int honestMembers = 12;
    std::vector<Acknowledged> acknowledged(honestMembers);
    std::vector<std::thread> threads;
    for (int i = 0; i < honestMembers; ++i) {
        threads.emplace_back([&, i] { acknowledged[i] = honest(soak, i, roomId(i / 3)); });
    }
    for (int i = 0; i < 3; ++i) threads.emplace_back([&, i] { churn(soak, i); });
    for (int kind = 0; kind < 3; ++kind) threads.emplace_back([&, kind] { flood(soak, kind); });
    threads.emplace_back([&] { slowReader(soak, roomId(0)); });

    std::this_thread::sleep_for(std::chrono::seconds(6));
    soak.restartRedis();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    soak.running = false;
    for (auto& thread : threads) thread.join();

    for (const auto& failure : soak.failures()) ADD_FAILURE() << failure;
    // Every honest member's last acknowledged record, or a later one of its own, is replayed to a newcomer.
    for (int room = 0; room < honestMembers / 3; ++room) {
        Member newcomer;
        ASSERT_EQ(newcomer.open(soak.relay(room).port(), roomId(room), soak.relay(0).server().tickets().issue(roomId(room))), 101);
        std::map<std::string, long long> kept;
        std::set<std::string> early;
        for (const auto& text : newcomer.replayed()) {
            const auto value = text.substr(text.find(':') + 1);
            const auto dash = value.find('-');
            if (dash == std::string::npos) continue;
            if (value.substr(dash + 1) == "early") {
                early.insert(value.substr(0, dash));
            } else {
                kept[value.substr(0, dash)] = std::stoll(value.substr(dash + 1));
            }
        }
        for (int i = room * 3; i < room * 3 + 3; ++i) {
            const std::string me = "h" + std::to_string(i);
            SCOPED_TRACE(me);
            EXPECT_GT(acknowledged[i].last, 10) << "the member got on with its work";
            EXPECT_GE(kept[me], acknowledged[i].last) << "its last acknowledged record, or a later one, is kept";
            EXPECT_TRUE(acknowledged[i].early);
            EXPECT_TRUE(early.contains(me)) << "the record it kept before the Redis restarted is kept";
        }
    }
}

} // namespace
} // namespace fernlow::relay
