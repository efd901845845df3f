// The relay's fan-out: messages a second and the time until every member of a room has one, for rooms of 2 and 6
// members on one relay (memory or Redis store) and on two relays over one Redis, members spread over both. Plain
// WebSockets on loopback; a bounded number of messages per run. A median fan-out over 10 ms fails the run.
#include "Platform/Clock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RelayServer.h"
#include "net/RelayServer/RedisUnderTest.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace fernlow;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

const std::string room(64, 'b');
constexpr double latencyBound = 0.010;
const std::vector<std::uint8_t> key(32, 1);

relay::RelayLimits unlimited() {
    relay::RelayLimits limits;
    limits.messagesPerSecond = 1e9;
    limits.messageBurst = 1e9;
    limits.upgradesPerMinute = 1'000'000;
    return limits;
}

struct Relay {
    std::unique_ptr<relay::RelayServer> server;
    std::uint16_t port = 0;
    std::thread thread;

    explicit Relay(const std::string& store) {
        relay::RelayConfig config;
        config.port = 0;
        config.store = store;
        config.serverKey = key;
        config.limits = unlimited();
        server = std::make_unique<relay::RelayServer>(config, relay::RelayServer::configuredStore(config));
        port = server->listen().value();
        thread = std::thread([this] { server->run(); });
    }
    ~Relay() {
        server->stop();
        thread.join();
    }
};

// A member: a socket whose reader thread notes the highest message number heard.
struct Member {
    net::io_context context;
    websocket::stream<tcp::socket> ws{context};
    std::atomic<long long> heard{0};
    std::thread reader;

    Member(std::uint16_t port, const std::string& ticket) {
        tcp::resolver resolver(context);
        net::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
        ws.set_option(websocket::stream_base::decorator([ticket](websocket::request_type& request) {
            request.set("Authorization", "Bearer " + ticket);
            request.set("X-Meadow", room);
        }));
        ws.handshake("127.0.0.1", "/v2");
        beast::flat_buffer buffer;
        ws.read(buffer); // "ready"
        reader = std::thread([this] {
            beast::flat_buffer incoming;
            beast::error_code error;
            for (;;) {
                ws.read(incoming, error);
                if (error) break;
                const std::string text = beast::buffers_to_string(incoming.data());
                incoming.consume(incoming.size());
                const auto colon = text.find(':');
                if (colon != std::string::npos && text.compare(colon + 1, 1, "b") == 0) {
                    heard.store(std::stoll(text.substr(colon + 2)), std::memory_order_release);
                }
            }
        });
    }
    ~Member() {
        beast::error_code ignored;
        ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        reader.join();
    }
};

void fanOut(benchmark::State& state, int relays, bool redis) {
    const int members = static_cast<int>(state.range(0));
    std::unique_ptr<testing::RedisUnderTest> database;
    if (redis) {
        if (!testing::RedisUnderTest::installed()) return state.SkipWithError("redis-server is not installed");
        database = std::make_unique<testing::RedisUnderTest>();
        if (!database->start()) return state.SkipWithError("redis-server did not start");
    }
    std::vector<std::unique_ptr<Relay>> servers;
    for (int i = 0; i < relays; ++i) servers.push_back(std::make_unique<Relay>(redis ? database->store() : "memory"));
    // The relays need a moment to reach their Redis.
    std::this_thread::sleep_for(std::chrono::milliseconds(redis ? 300 : 0));
    const relay::TicketBook tickets(key);
    std::vector<std::unique_ptr<Member>> room_;
    for (int i = 0; i < members; ++i) room_.push_back(std::make_unique<Member>(servers[i % relays]->port, tickets.issue(room)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    long long sent = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        ++sent;
        const auto began = std::chrono::steady_clock::now();
        room_[0]->ws.write(net::buffer("b" + std::to_string(sent)));
        const auto deadline = began + std::chrono::seconds(2);
        for (const auto& member : room_) {
            while (member->heard.load(std::memory_order_acquire) < sent) {
                if (std::chrono::steady_clock::now() > deadline) return state.SkipWithError("a message did not arrive");
                std::this_thread::yield();
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2] * 1000;
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100] * 1000;
        // The bound the whole test run holds the relay to: a message reaches every member in well under a
        // millisecond on loopback, and a socket that waits for acknowledgements (Nagle's delay) takes tens.
        if (latencies[latencies.size() / 2] > latencyBound) {
            std::fprintf(stderr, "The median fan-out took %.2f ms, over the bound of %.0f ms\n",
                         latencies[latencies.size() / 2] * 1000, latencyBound * 1000);
            std::fflush(stderr);
            std::quick_exit(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
    state.counters["deliveries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * members),
                                                            benchmark::Counter::kIsRate);
}

void MemoryOneRelay(benchmark::State& state) { fanOut(state, 1, false); }
void RedisOneRelay(benchmark::State& state) { fanOut(state, 1, true); }
void RedisTwoRelays(benchmark::State& state) { fanOut(state, 2, true); }

} // namespace

BENCHMARK(MemoryOneRelay)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedisOneRelay)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedisTwoRelays)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
