// The relay's connections over several threads and the end of its sockets, spoken to by bare Beast clients that
// do exactly what a test needs: race upgrades against a limit, or finish a closing handshake and then stay silent.
#include "net/RelayServer/BareMember.h"
#include "net/RelayServer/RelayUnderTest.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::relay {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using testing::RelayUnderTest;
using Clock = std::chrono::steady_clock;

std::string roomId(int n) {
    std::string room(64, '0');
    const std::string tail = std::to_string(n);
    std::copy(tail.begin(), tail.end(), room.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return room;
}

bool eventually(const std::function<bool()>& condition, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

using PlainMember = testing::BareMember<beast::tcp_stream>;
using TlsMember = testing::BareMember<beast::ssl_stream<beast::tcp_stream>>;

// Whether the relay's side of the connection is wholly gone: what the client sends then is answered with a reset.
bool relayClosed(tcp::socket& socket) {
    beast::error_code code;
    socket.write_some(net::buffer("x", 1), code);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    socket.write_some(net::buffer("x", 1), code);
    return code == net::error::connection_reset || code == net::error::broken_pipe;
}

// A closing handshake the client finishes but never follows with its FIN: the relay ends the connection itself,
// at once, on both kinds of connection and from both sides.
template <class M> void closesAfterTheClientsCloseFrame(bool tls) {
    RelayUnderTest relay(RelayUnderTest::Options{tls, {}, "memory", {}});
    const std::string room = roomId(1);
    M member;
    ASSERT_EQ(member.open(relay.port(), room, relay.server().tickets().issue(room)), 101);
    const auto start = Clock::now();
    member.sendCloseFrame();
    EXPECT_TRUE(member.readCloseFrameThenEnd()) << "the relay answers the close frame and then ends the connection";
    EXPECT_TRUE(eventually([&] { return relay.onRelay([&] { return relay.server().hub().sockets(); }) == 0; }, 1.0))
        << "the room's seat is given back without waiting for the client";
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    if (!tls) {
        EXPECT_TRUE(relayClosed(member.socket()));
    }
}

TEST(RelayClosingTest, TheRelayClosesTheConnectionAfterAClientsCloseHandshake) {
    closesAfterTheClientsCloseFrame<PlainMember>(false);
    closesAfterTheClientsCloseFrame<TlsMember>(true);
}

template <class M> void stopsWithoutWaitingForFins(bool tls) {
    auto relay = std::make_unique<RelayUnderTest>(RelayUnderTest::Options{tls, {}, "memory", {}});
    const std::string room = roomId(2);
    std::vector<std::unique_ptr<M>> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(std::make_unique<M>());
        ASSERT_EQ(members.back()->open(relay->port(), room, relay->server().tickets().issue(room)), 101);
    }
    // Each member answers the relay's close frame and then keeps its side open.
    std::vector<std::thread> answers;
    std::atomic<int> answered = 0;
    for (auto& member : members) {
        answers.emplace_back([&member, &answered] {
            beast::error_code code;
            member->socket().wait(tcp::socket::wait_read, code);
            if (code) return;
            member->sendCloseFrame();
            ++answered;
        });
    }
    const auto start = Clock::now();
    relay.reset();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& thread : answers) thread.join();
    EXPECT_EQ(answered.load(), 3);
    EXPECT_LT(took, 1.0) << "stopping waits for the closing handshakes, not for the clients' FINs";
}

TEST(RelayClosingTest, StoppingDoesNotWaitForClientsThatKeepTheirSideOpen) {
    stopsWithoutWaitingForFins<PlainMember>(false);
    stopsWithoutWaitingForFins<TlsMember>(true);
}

// Upgrades raced from many client threads at a relay of four threads.
class RelayThreadsTest : public ::testing::Test {
protected:
    RelayUnderTest& start(RelayLimits limits, bool tls = false) {
        relay_ = std::make_unique<RelayUnderTest>(RelayUnderTest::Options{tls, limits, "memory", {}, 4});
        return *relay_;
    }

    // Opens one member per room at once; the members that were admitted, kept open until the end of the test.
    std::size_t raceUpgrades(const std::vector<std::string>& rooms) {
        std::vector<std::unique_ptr<PlainMember>> members(rooms.size());
        std::vector<int> statuses(rooms.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            members[i] = std::make_unique<PlainMember>();
            threads.emplace_back([&, i] {
                statuses[i] = members[i]->open(relay_->port(), rooms[i], relay_->server().tickets().issue(rooms[i]));
            });
        }
        for (auto& thread : threads) thread.join();
        std::size_t admitted = 0;
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            EXPECT_TRUE(statuses[i] == 101 || statuses[i] == 429) << "status " << statuses[i];
            if (statuses[i] == 101) {
                ++admitted;
                open_.push_back(std::move(members[i]));
            }
        }
        return admitted;
    }

    std::unique_ptr<RelayUnderTest> relay_;
    std::vector<std::unique_ptr<PlainMember>> open_;
};

TEST_F(RelayThreadsTest, EveryAdmissionLimitHoldsWhenUpgradesRaceAcrossThreads) {
    struct Case {
        const char* limit;
        RelayLimits limits;
        std::vector<std::string> rooms;
        std::size_t admitted;
    };
    RelayLimits perRoom;
    perRoom.socketsPerRoom = 5;
    RelayLimits perAddress;
    perAddress.socketsPerAddress = 6;
    RelayLimits upgrades;
    upgrades.upgradesPerMinute = 7;
    std::vector<std::string> oneRoom(24, roomId(7));
    std::vector<std::string> manyRooms;
    for (int i = 0; i < 24; ++i) manyRooms.push_back(roomId(100 + i));
    const Case cases[] = {
        {"socketsPerRoom", perRoom, oneRoom, 5},
        {"socketsPerAddress", perAddress, manyRooms, 6},
        {"upgradesPerMinute", upgrades, manyRooms, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        open_.clear();
        start(c.limits);
        EXPECT_EQ(raceUpgrades(c.rooms), c.admitted);
        EXPECT_EQ(relay_->onRelay([&] { return relay_->server().hub().sockets(); }), c.admitted);
    }
}

TEST_F(RelayThreadsTest, ConnectionsPerAddressHoldAcrossThreads) {
    RelayLimits limits;
    limits.connectionsPerAddress = 9;
    auto& relay = start(limits);
    net::io_context io;
    std::vector<tcp::socket> sockets;
    for (int i = 0; i < 30; ++i) {
        sockets.emplace_back(io);
        sockets.back().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), relay.port()));
    }
    // The connections over the bound are closed before a byte is read; the others wait for their request.
    const auto ended = [&] {
        std::size_t count = 0;
        for (auto& socket : sockets) {
            pollfd fd{socket.native_handle(), POLLIN, 0};
            if (::poll(&fd, 1, 0) > 0) ++count;
        }
        return count;
    };
    EXPECT_TRUE(eventually([&] { return ended() >= 30u - 9u; }, 5.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ended(), 30u - 9u);
    // Once they are gone their places are free again, counted on the hub's thread whichever thread ended them.
    sockets.clear();
    EXPECT_TRUE(eventually([&] {
        tcp::socket probe(io);
        probe.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), relay.port()));
        pollfd fd{probe.native_handle(), POLLIN, 0};
        return ::poll(&fd, 1, 100) == 0;
    }, 3.0));
}

// Four members of one room, dealt to the relay's four threads, each hear every member's text.
template <class M> void everyMemberHearsEveryone(RelayUnderTest& relay) {
    const std::string room = roomId(9);
    std::vector<std::unique_ptr<M>> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_unique<M>());
        ASSERT_EQ(members.back()->open(relay.port(), room, relay.server().tickets().issue(room)), 101);
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(members[i]->write("hello from " + std::to_string(i)), 0);
    for (auto& member : members) {
        std::set<std::string> heard;
        for (int i = 0; i < 4; ++i) {
            const std::string text = member->read();
            heard.insert(text.substr(text.find(':') + 1));
        }
        EXPECT_EQ(heard, (std::set<std::string>{"hello from 0", "hello from 1", "hello from 2", "hello from 3"}));
    }
}

TEST_F(RelayThreadsTest, MembersOnDifferentThreadsMeetInTheirRoomWithTheMemoryStore) {
    everyMemberHearsEveryone<PlainMember>(start({}));
    // TLS streams are made on the accepting thread and run on the thread they are dealt to.
    everyMemberHearsEveryone<TlsMember>(start({}, true));
}

TEST_F(RelayThreadsTest, TheRelaysKeepingBudgetHoldsWhenRoomsOnEveryThreadKeepAtOnce) {
    RelayLimits limits;
    limits.keptBytesTotal = 16 * 1024;
    auto& relay = start(limits);
    constexpr int rooms = 24;
    const std::string frame(1500, 'k');
    std::vector<std::unique_ptr<PlainMember>> members;
    for (int i = 0; i < rooms; ++i) {
        members.push_back(std::make_unique<PlainMember>());
        ASSERT_EQ(members.back()->open(relay.port(), roomId(200 + i), relay.server().tickets().issue(roomId(200 + i))), 101);
    }
    std::atomic<int> kept = 0;
    std::atomic<int> full = 0;
    std::vector<std::thread> threads;
    for (auto& member : members) {
        threads.emplace_back([&member, &frame, &kept, &full] {
            member->write("keep:flock1:3600:" + frame);
            // A kept record comes back to its writer; one the relay has no room for ends the socket.
            if (member->read().empty()) {
                ++full;
            } else {
                ++kept;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(kept + full, rooms);
    EXPECT_GT(kept.load(), 0);
    EXPECT_GT(full.load(), 0);
    EXPECT_LE(static_cast<std::size_t>(kept.load()) * frame.size(), limits.keptBytesTotal);
}

} // namespace
} // namespace fernlow::relay
