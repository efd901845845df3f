// The relay's fan-out: messages a second and the time until every member of a room has one, for rooms of 2 and 6
// members on one relay (memory or Redis store) and on two relays over one Redis, members spread over both; and the
// deliveries a second of many rooms writing at once, on a relay of 1, 2 and 4 threads beside a bare Beast fan-out
// that does nothing but forward. Plain WebSockets on loopback; a bounded number of messages per run. A median
// fan-out over 10 ms fails the run.
#include "Platform/Clock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RelayServer.h"
#include "net/RelayServer/RedisUnderTest.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace fernlow;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Sixty-four characters, the same length as the ids ManyRoomsByThreads builds. Member's
// constructor has a parameter of the same name, so its default reaches this one as ::room.
const std::string room(64, 'b');
// In seconds, like the latencies it is compared with: 0.010 is 10 ms.
constexpr double latencyBound = 0.010;
// Each relay gets this as its serverKey and each TicketBook here is built from it, so the tickets
// handed to members are issued under the key the relay holds. Change both sides together.
const std::vector<std::uint8_t> key(32, 1);

relay::RelayLimits unlimited() {
    relay::RelayLimits limits;
    limits.messagesPerSecond = 1e9;
    limits.messageBurst = 1e9;
    limits.upgradesPerMinute = 1'000'000;
    limits.socketsPerAddress = 100'000;
    limits.connectionsPerAddress = 100'000;
    limits.outgoingMessages = 1'000'000;
    return limits;
}

struct Relay {
    std::unique_ptr<relay::RelayServer> server;
    std::uint16_t port = 0;
    std::thread thread;

    // Port 0 lets the system pick a free port, which listen() reports. Listening comes before the
    // thread starts, so a Member can connect as soon as the constructor returns. The thread
    // captures this, so the object has to stay where it was built; callers hold it by unique_ptr.
    explicit Relay(const std::string& store, std::size_t threads = 1) {
        relay::RelayConfig config;
        config.port = 0;
        config.store = store;
        config.threads = threads;
        config.serverKey = key;
        config.limits = unlimited();
        server = std::make_unique<relay::RelayServer>(config, relay::RelayServer::configuredStore(config));
        port = server->listen().value();
        thread = std::thread([this] { server->run(); });
    }
    // stop() has to come first, because join() waits for run() to return.
    ~Relay() {
        server->stop();
        thread.join();
    }
};

// A member: a socket whose reader thread notes the highest message number heard.
struct Member {
    // Declared before ws, which is built on it. Nothing calls run() on it, since a Member uses
    // blocking calls alone.
    net::io_context context;
    websocket::stream<tcp::socket> ws{context};
    // Written by the reader thread and polled by the benchmark's thread, hence atomic.
    std::atomic<long long> heard{0};
    std::thread reader;

    // Connects, upgrades and waits for the first message, all blocking, and throws if a step
    // fails. The reader starts last, so a throw before that leaves no running thread behind.
    Member(std::uint16_t port, const std::string& ticket, const std::string& room = ::room) {
        tcp::resolver resolver(context);
        net::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
        ws.set_option(websocket::stream_base::decorator([ticket, room](websocket::request_type& request) {
            request.set("Authorization", "Bearer " + ticket);
            request.set("X-Meadow", room);
        }));
        ws.handshake("127.0.0.1", "/v2");
        beast::flat_buffer buffer;
        // Waiting here means the server has answered before the constructor returns. BeastFanOut
        // puts the session in its room before sending this text, so any later message to the room
        // reaches this member.
        ws.read(buffer); // "ready"
        reader = std::thread([this] {
            beast::flat_buffer incoming;
            beast::error_code error;
            for (;;) {
                ws.read(incoming, error);
                if (error) break;
                const std::string text = beast::buffers_to_string(incoming.data());
                // Without this the next read would append to the old bytes and the text would
                // begin with the previous message.
                incoming.consume(incoming.size());
                const auto colon = text.find(':');
                // Takes the number after a colon and a "b": in "0:b17" the colon is at 1, the "b"
                // at 2 and the number starts at 3, giving 17. Other texts are passed over. The
                // store replaces the old value without comparing, so heard is the highest number
                // as long as a room's messages arrive in the order its single writer numbered
                // them.
                if (colon != std::string::npos && text.compare(colon + 1, 1, "b") == 0) {
                    heard.store(std::stoll(text.substr(colon + 2)), std::memory_order_release);
                }
            }
        });
    }
    ~Member() {
        beast::error_code ignored;
        // Shutting the socket down makes the reader's blocking read fail, which ends its loop;
        // without it join() would wait for good.
        ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        reader.join();
    }
};

// The database, relays and members are declared in that order, so they are torn down in reverse:
// members leave first, then the relays stop, and Redis goes last. This holds for the early returns
// too.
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
    // Members are dealt out in turn: with two relays and six members, 0, 2 and 4 go to the first
    // relay and 1, 3 and 5 to the second, so a message from member 0 has to cross between relays.
    for (int i = 0; i < members; ++i) room_.push_back(std::make_unique<Member>(servers[i % relays]->port, tickets.issue(room)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    long long sent = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        ++sent;
        const auto began = std::chrono::steady_clock::now();
        // One message is in flight at a time: the next is written after every member has heard
        // this one. The writer is waited for as well, so the relay must send a message back to its
        // sender.
        room_[0]->ws.write(net::buffer("b" + std::to_string(sent)));
        const auto deadline = began + std::chrono::seconds(2);
        // Waiting for the members one after another still measures the slowest: those already
        // served pass at their first check.
        for (const auto& member : room_) {
            while (member->heard.load(std::memory_order_acquire) < sent) {
                if (std::chrono::steady_clock::now() > deadline) return state.SkipWithError("a message did not arrive");
                // Yielding instead of sleeping keeps the polling fine enough for latencies below a
                // millisecond.
                std::this_thread::yield();
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        // With 2000 sorted samples the median is index 1000 and the 99th percentile index 1980.
        // The integer division keeps both indexes below the size, even for a single sample.
        state.counters["p50_ms"] = latencies[latencies.size() / 2] * 1000;
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100] * 1000;
        // The bound the whole test run holds the relay to: a message reaches every member in well under a
        // millisecond on loopback, and a socket that waits for acknowledgements (Nagle's delay) takes tens.
        if (latencies[latencies.size() / 2] > latencyBound) {
            std::fprintf(stderr, "The median fan-out took %.2f ms, over the bound of %.0f ms\n",
                         latencies[latencies.size() / 2] * 1000, latencyBound * 1000);
            // quick_exit does not flush streams or run the destructors of locals, so the message
            // is flushed by hand first.
            std::fflush(stderr);
            std::quick_exit(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
    state.counters["deliveries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * members),
                                                            benchmark::Counter::kIsRate);
}

// A fan-out with nothing but Beast: every text read is written to each socket of its room, on one thread. What the
// relay costs beyond it is its hub, stamps and limits.
class BeastFanOut {
public:
    // The port is read after bind, when the system has chosen it. The first accept is queued
    // before the thread starts, because run() returns at once when there is no work.
    BeastFanOut() {
        acceptor_.open(tcp::v4());
        acceptor_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        acceptor_.listen();
        port = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { context_.run(); });
    }
    ~BeastFanOut() {
        context_.stop();
        thread_.join();
    }

    std::uint16_t port = 0;

private:
    // One connection. Its pending handlers and its entry in rooms_ hold it by shared_ptr. Its
    // handlers all run on the one thread in context_.run(), so neither the queue nor the room map
    // needs a lock.
    struct Session : std::enable_shared_from_this<Session> {
        Session(BeastFanOut& server, tcp::socket socket) : server(server), ws(std::move(socket)) {}

        void start() {
            // The upgrade request is read by hand and then passed to async_accept, which keeps its
            // headers at hand for finding the room.
            beast::http::async_read(ws.next_layer(), buffer, request, [self = shared_from_this()](beast::error_code code, std::size_t) {
                if (code) return;
                self->ws.async_accept(self->request, [self](beast::error_code accepted) {
                    if (accepted) return;
                    self->room = std::string(self->request["X-Meadow"]);
                    self->server.rooms_[self->room].push_back(self);
                    self->send(std::make_shared<const std::string>("ready"));
                    self->read();
                });
            });
        }
        void read() {
            ws.async_read(buffer, [self = shared_from_this()](beast::error_code code, std::size_t) {
                if (code) return;
                // The prefix gives the shape Member parses: "b17" goes out as "0:b17". All queues
                // share this one string, so a room of four costs one copy of the text, not four.
                auto text = std::make_shared<const std::string>("0:" + beast::buffers_to_string(self->buffer.data()));
                self->buffer.consume(self->buffer.size());
                for (auto& member : self->server.rooms_[self->room]) member->send(text);
                self->read();
            });
        }
        // A Beast stream allows one write at a time. A size of 1 after the push means nothing was
        // being written, so the write starts here; a larger size means the running write's handler
        // will get to this text.
        void send(std::shared_ptr<const std::string> text) {
            outgoing.push_back(std::move(text));
            if (outgoing.size() == 1) write();
        }
        void write() {
            ws.text(true);
            ws.async_write(net::buffer(*outgoing.front()), [self = shared_from_this()](beast::error_code code, std::size_t) {
                if (code) return;
                // The front is removed only after its write ends: until then it owns the bytes
                // being sent, and its place in the queue tells send() that a write is running.
                self->outgoing.pop_front();
                if (!self->outgoing.empty()) self->write();
            });
        }

        BeastFanOut& server;
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        std::string room;
        std::deque<std::shared_ptr<const std::string>> outgoing;
    };

    void accept() {
        acceptor_.async_accept([this](beast::error_code code, tcp::socket socket) {
            if (code) return;
            socket.set_option(tcp::no_delay(true));
            std::make_shared<Session>(*this, std::move(socket))->start();
            // Each accept takes one connection, so the handler queues the next; this also keeps
            // run() supplied with work.
            accept();
        });
    }

    net::io_context context_;
    tcp::acceptor acceptor_{context_};
    std::map<std::string, std::vector<std::shared_ptr<Session>>> rooms_;
    std::thread thread_;
};

// Rooms of four members, each room's first member writing a burst at once: the deliveries a second of the whole
// relay, which its threads share. Threads 0 is the bare Beast fan-out.
void ManyRoomsByThreads(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    constexpr int rooms = 12;
    constexpr int members = 4;
    constexpr long long burst = 250;
    std::unique_ptr<Relay> relay;
    std::unique_ptr<BeastFanOut> bare;
    if (threads == 0) {
        bare = std::make_unique<BeastFanOut>();
    } else {
        relay = std::make_unique<Relay>("memory", threads);
    }
    state.SetLabel(bare ? "bare Beast fan-out" : "relay");
    const std::uint16_t port = bare ? bare->port : relay->port;
    const relay::TicketBook tickets(key);
    std::vector<std::vector<std::unique_ptr<Member>>> groups(rooms);
    for (int r = 0; r < rooms; ++r) {
        // 1000 + r keeps the suffix at four digits, 1000 to 1011 for twelve rooms, so each id is
        // 64 characters long.
        const std::string id = std::string(60, 'c') + std::to_string(1000 + r);
        for (int m = 0; m < members; ++m) groups[r].push_back(std::make_unique<Member>(port, tickets.issue(id), id));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long long sent = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::thread> writers;
        for (auto& group : groups) {
            // Numbers go on from the previous iteration, 1 to 250 and then 251 to 500, so a heard
            // value left from an earlier burst cannot satisfy the wait below.
            writers.emplace_back([&group, from = sent] {
                for (long long i = 1; i <= burst; ++i) group[0]->ws.write(net::buffer("b" + std::to_string(from + i)));
            });
        }
        for (auto& writer : writers) writer.join();
        sent += burst;
        const auto deadline = began + std::chrono::seconds(20);
        for (const auto& group : groups) {
            for (const auto& member : group) {
                // Hearing the burst's last number stands for the whole burst, given that messages
                // arrive in order. The sleep leaves the processor to the relay's threads, and 200
                // microseconds matter little beside a whole burst.
                while (member->heard.load(std::memory_order_acquire) < sent) {
                    if (std::chrono::steady_clock::now() > deadline) return state.SkipWithError("a message did not arrive");
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    // One iteration makes 12 * 4 * 250 = 12,000 deliveries, each writer's own copy included. The
    // sum is divided by the measured time, so setup and the pause before the loop do not count.
    state.counters["deliveries_per_s"] = static_cast<double>(state.iterations() * rooms * members * burst) / seconds;
}

void MemoryOneRelay(benchmark::State& state) { fanOut(state, 1, false); }
void RedisOneRelay(benchmark::State& state) { fanOut(state, 1, true); }
void RedisTwoRelays(benchmark::State& state) { fanOut(state, 2, true); }

} // namespace

// Arg is the number of members. Manual time makes the library use the seconds given to
// SetIterationTime, and the fixed count bounds the messages sent: 2000 per run.
BENCHMARK(MemoryOneRelay)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedisOneRelay)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedisTwoRelays)->Arg(2)->Arg(6)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
// Threads 1, 2 and 4, and 0 for the bare Beast fan-out beside them.
BENCHMARK(ManyRoomsByThreads)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
