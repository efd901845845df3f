/*
 * Accepts TCP connections, speaks HTTP or HTTPS on each, and turns upgrade requests on the room
 * paths into WebSocket members of the hub. accept() runs on the hub's context and spreads the new
 * sockets over that context and the workers' in turn. An HttpExchange reads one request there and
 * either answers it and closes, or hands its stream to a RoomSocket. Work for the hub hops to its
 * thread and the result hops back to the connection's. Pending handlers keep each connection
 * alive, and shutdown watches a shared token that the connections hold. listen() queues the first
 * accept and tick, and run() carries them until stop().
 */
#include "RelayServer/RelayServer.h"

#include "Platform/Log.h"
#include "RelayServer/ClientAddress.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RedisRoomStore.h"
#include "RelayServer/ServerTcpStream.h"
#include "RelayServer/ServerTlsStream.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <optional>
#include <thread>
#include <vector>

namespace fernlow::relay {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// A request's headers and body must arrive within this time, and be at most this long.
constexpr auto requestTime = std::chrono::seconds(10);
// The two limits end differently: a body over its limit is answered with 413, while headers over
// theirs end the connection without an answer, like any other failed read.
constexpr std::size_t headerLimit = 8 * 1024;
constexpr std::size_t bodyLimit = 8 * 1024;
// How long stop() waits for the sockets' closing handshakes.
constexpr auto stopGrace = std::chrono::milliseconds(1500);
constexpr const char* serverName = "fernlow-relay";

// A loopback client, also when a dual-stack listener sees it as an IPv4 address mapped into IPv6.
bool fromThisMachine(const std::string& address) {
    beast::error_code code;
    const auto parsed = net::ip::make_address(address, code);
    // The accept path passes "unknown" when it cannot read the peer's address; that does not
    // parse, so it does not count as this machine.
    if (code) return false;
    if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
        return net::ip::make_address_v4(net::ip::v4_mapped, parsed.to_v6()).is_loopback();
    }
    return parsed.is_loopback();
}

// What a connection reaches of the server. The hub, desk, store, tickets' use and metrics belong to the hub's
// thread: a connection, which runs on a thread of its own, reaches them only through onHub().
struct Services {
    // The struct is copied into each connection, but these members are references into the server,
    // which therefore has to outlive every exchange and socket.
    RoomHub& hub;
    PairingDesk& desk;
    RoomStore& store;
    const TicketBook& tickets;
    // The limits as they were when the connection was accepted: a reload does not reach into a running socket.
    RelayLimits limits;
    RelayMetrics& metrics;
    net::any_io_executor hubExecutor;
    // Held by every exchange and socket, so that the server can tell when the last one has ended.
    std::shared_ptr<int> alive;
    // The connection's place in its address's count, held by its exchange and then by its room socket.
    std::shared_ptr<void> connection;

    // Runs f on the hub's thread: at once when already there (a relay of one thread), else queued in order.
    template <class F> void onHub(F&& f) const { net::dispatch(hubExecutor, std::forward<F>(f)); }
};

// One member's WebSocket after the upgrade. The stream, the queue and the two flags are touched on
// the stream's executor, while joining, leaving and received texts are carried to the hub's
// thread. The pending read, write and close handlers each hold a shared pointer, so the object
// lives until the last of them has run and the hub has let go. It must be owned by a shared_ptr
// before start() is called.
template <class Stream>
class RoomSocket : public RoomMember, public std::enable_shared_from_this<RoomSocket<Stream>> {
public:
    RoomSocket(Stream&& stream, Services services, RoomHub::Upgrade upgrade, RoomHub::Pass pass)
        : ws_(std::move(stream)), services_(services), upgrade_(std::move(upgrade)), pass_(std::move(pass)) {}

    void start(http::request<http::string_body> request) {
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        // Members write a beacon every 15 s; a socket silent for a minute is pinged, and closed when it stays so.
        timeouts.idle_timeout = std::chrono::seconds(60);
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, serverName); }));
        // A message above this size makes the pending read fail, which takes the member out of the
        // hub through the ordinary read error path.
        ws_.read_message_max(services_.limits.messageBytes);
        // Finishes the WebSocket handshake with the request that the HTTP exchange has already
        // read from the stream.
        ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code code) {
            // The seat is the hub's, so it is taken or given back there.
            self->services_.onHub([self, code, pass = std::move(self->pass_)]() mutable {
                // When the handshake failed, the pass is not used, but it still travels to the
                // hub's thread and is destroyed there with this handler.
                if (!code) self->services_.hub.join(self, self->upgrade_, std::move(pass));
            });
            // Reading starts after the join has been dispatched. Both the join and later texts go
            // to the hub's executor in order, so the hub knows the member before its first text
            // arrives.
            if (!code) self->read();
        });
    }

    // The hub's calls come on its thread and are carried over to the socket's.
    void deliver(const std::string& text) override { deliverShared(std::make_shared<const std::string>(text)); }

    void deliverShared(const std::shared_ptr<const std::string>& text) override {
        // Counted on the hub's thread when the text is handed over, so a text that queue() then
        // drops because the socket is closing is counted too.
        services_.metrics.delivered();
        // One shared string can serve many sockets on different threads, because it is const and
        // each queue merely holds a pointer to it.
        net::dispatch(ws_.get_executor(), [self = this->shared_from_this(), text] { self->queue(text); });
    }

    void close(int code, std::string_view reason) override {
        // The reason is copied into a string, since the view may point to text that is gone by the
        // time the socket's thread runs this.
        net::dispatch(ws_.get_executor(), [self = this->shared_from_this(), code, why = std::string(reason)] {
            self->closeHere(code, why);
        });
    }

private:
    // May run more than once for one socket: a failed read, a failed write and the slow-reader
    // path each report the departure. The hub's leave() therefore has to accept a member that has
    // already left.
    void leaveHub() {
        services_.onHub([self = this->shared_from_this()] { self->services_.hub.leave(*self); });
    }

    void queue(const std::shared_ptr<const std::string>& text) {
        if (closing_) return;
        // The message being written still counts as queued. With a limit of 512, the text that
        // finds 512 in the queue is not added and the socket is closed instead.
        if (outgoing_.size() >= services_.limits.outgoingMessages) {
            // A reader this far behind is not keeping up; it comes back and hears the kept records again.
            services_.onHub([self = this->shared_from_this()] {
                self->services_.metrics.refused(RelayMetrics::Refusal::slowReader);
                self->services_.hub.leave(*self);
            });
            closeHere(RoomHub::tryAgainClose, "");
            return;
        }
        outgoing_.push_back(text);
        writeNext();
    }

    void closeHere(int code, std::string_view reason) {
        // The first close wins. Later calls do nothing, so the peer sees the first code and no
        // second closing handshake is started.
        if (closing_) return;
        closing_ = true;
        // The message being written stays until its write completes.
        while (outgoing_.size() > (writing_ ? 1 : 0)) outgoing_.pop_back();
        websocket::close_reason why(static_cast<std::uint16_t>(code));
        why.reason = std::string(reason);
        ws_.async_close(why, [self = this->shared_from_this()](beast::error_code) {});
    }

    void read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            // Any error ends the read loop, the peer's normal close included, so this is the usual
            // way out of the hub.
            if (code) return self->leaveHub();
            // Binary messages, and texts that arrive once closing has begun, are skipped without
            // an answer, but reading goes on until the stream reports its end.
            if (self->ws_.got_text() && !self->closing_) {
                // The text is copied out because the hub may handle it later on another thread,
                // while the buffer is cleared for the next message right below.
                self->services_.onHub([self, text = beast::buffers_to_string(self->buffer_.data())] {
                    self->services_.hub.receive(*self, text);
                });
            }
            // Without this the next message would be appended to the old one and the hub would
            // receive both together.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void writeNext() {
        // The stream allows one write at a time. writing_ keeps a second from starting, and each
        // completed write starts the next, so texts leave in queue order. Once closing_ is set
        // nothing new is written.
        if (writing_ || outgoing_.empty() || closing_) return;
        writing_ = true;
        ws_.text(true);
        // The buffer is a view, not a copy: the string must stay at the front of the queue until
        // the handler pops it. Texts appended meanwhile do not move it.
        ws_.async_write(net::buffer(*outgoing_.front()), [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            self->writing_ = false;
            self->outgoing_.pop_front();
            if (code) return self->leaveHub();
            self->writeNext();
        });
    }

    websocket::stream<Stream> ws_;
    Services services_;
    RoomHub::Upgrade upgrade_;
    RoomHub::Pass pass_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> outgoing_;
    bool writing_ = false;
    bool closing_ = false;
};

// One HTTP request and its answer on a fresh connection, then the end of it: no connection is
// reused for a second request. Reading and writing stay on the stream's executor; route() goes to
// the hub's thread for what the hub, desk, store or metrics must answer, and answer() comes back.
// An accepted upgrade takes the stream away into a RoomSocket.
template <class Stream> class HttpExchange : public std::enable_shared_from_this<HttpExchange<Stream>> {
public:
    static constexpr bool secure = std::is_same_v<Stream, ServerTlsStream>;

    HttpExchange(Stream&& stream, Services services, std::string address)
        : stream_(std::move(stream)), services_(services), address_(std::move(address)) {}

    void start() {
        // Set once and not renewed, so the TLS handshake, the request and the answer share the
        // same ten seconds; a client that sends slowly gains no extra time.
        beast::get_lowest_layer(stream_).expires_after(requestTime);
        if constexpr (secure) {
            stream_.async_handshake(net::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code code) {
                if (!code) self->read();
            });
        } else {
            read();
        }
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(headerLimit);
        parser_->body_limit(bodyLimit);
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            if (code == http::error::body_limit) {
                // Set before the answer goes out, because finish() reads it to choose between
                // closing and draining the rest of the body.
                self->refused_ = true;
                return self->respond(413, "request too large\n");
            }
            // No answer is tried after a failed read. Returning drops the last pointer to the
            // exchange, and the connection closes with it.
            if (code) return;
            self->route(self->parser_->release());
        });
    }

    void route(http::request<http::string_body> request) {
        const std::string target(request.target());
        // Without a question mark find() gives npos and substr() takes the whole target;
        // "/health?x=1" becomes "/health".
        const std::string path = target.substr(0, target.find('?'));
        const auto header = [&](const char* name) { return std::string(request[beast::string_view(name)]); };
        if (websocket::is_upgrade(request)) {
            if (path != "/v2" && path != "/v3") return respond(404, "no such room path\n");
            // The headers are copied into the upgrade before the request is moved into the
            // callback below, since header() reads from that request.
            RoomHub::Upgrade upgrade{path == "/v2" ? RoomHub::Path::pasture : RoomHub::Path::accountPair,
                                     header("Authorization"), header("X-Meadow"), address_};
            auto admitted = [self = this->shared_from_this(), request = std::move(request),
                             upgrade](int status, RoomHub::Pass pass) mutable {
                // Status 0 means admitted. Otherwise 401, 403 and 429 have reasons of their own,
                // and any other status counts as the store being unavailable. The metric is raised
                // here because the hub calls back on its own thread.
                if (status != 0) {
                    platform::logDebug("relay", "An upgrade was refused with " + std::to_string(status));
                    self->services_.metrics.refused(status == 401   ? RelayMetrics::Refusal::ticket
                                                    : status == 403 ? RelayMetrics::Refusal::noRoom
                                                    : status == 429 ? RelayMetrics::Refusal::limit
                                                                    : RelayMetrics::Refusal::unavailable);
                    return self->answer(status, status == 401   ? "ticket rejected\n"
                                                : status == 403 ? "refused\n"
                                                : status == 429 ? "too many connections\n"
                                                                : "unavailable\n");
                }
                // The stream belongs to the connection's thread, so the socket is built there. The
                // pass travels along, which keeps the admitted place reserved until the socket
                // joins or fails.
                self->back([self, request = std::move(request), upgrade = std::move(upgrade),
                            pass = std::move(pass)]() mutable {
                    // The ten-second limit of the HTTP exchange would otherwise cut off the room
                    // socket; from here on the WebSocket's own timeouts apply.
                    beast::get_lowest_layer(self->stream_).expires_never();
                    // This moves stream_ out of the exchange, so nothing in the exchange may read,
                    // write or answer after it.
                    auto socket = std::make_shared<RoomSocket<Stream>>(std::move(self->stream_), self->services_,
                                                                       std::move(upgrade), std::move(pass));
                    socket->start(std::move(request));
                });
            };
            services_.onHub([self = this->shared_from_this(), upgrade = std::move(upgrade),
                             admitted = std::move(admitted)]() mutable {
                self->services_.hub.admit(upgrade, std::move(admitted));
            });
            return;
        }
        if (path == "/health") {
            if (request.method() != http::verb::get && request.method() != http::verb::head) return respond(405, "");
            return services_.onHub([self = this->shared_from_this()] {
                // The answer depends on the store, so a relay that runs but has lost its store
                // reports 503 and a load balancer can pass it by.
                const bool up = self->services_.store.available();
                self->answer(up ? 200 : 503, std::string(RelayServer::healthWord) + (up ? " ok\n" : " store unavailable\n"));
            });
        }
        if (path == "/metrics") {
            // Only for a scraper on this machine, and not through a proxy here (whose requests come from loopback
            // too): the numbers tell an outsider how busy the relay is and which of its limits bite.
            const bool forwarded = !header("Forwarded").empty() || !header("X-Forwarded-For").empty();
            // Answered just like an unknown path, so the reply does not reveal that the page
            // exists.
            if (!fromThisMachine(address_) || forwarded) return respond(404, "not found\n");
            if (request.method() != http::verb::get) return respond(405, "");
            return services_.onHub([self = this->shared_from_this()] {
                self->answer(200, self->services_.metrics.text(self->services_.hub.rooms(), self->services_.hub.sockets()),
                             "text/plain; version=0.0.4; charset=utf-8");
            });
        }
        if (path == "/connection" || path == "/v3/connection") {
            if (request.method() != http::verb::get) return respond(405, "");
            const std::string room = header("X-Meadow");
            const std::string authorization = header("Authorization");
            const auto ticket = RoomHub::bearer(authorization);
            // The path decides which kind of ticket counts, in the same way as for the upgrades: a
            // ticket is checked against the scope of its own path, together with the room named in
            // the header.
            const auto scope = path == "/connection" ? TicketBook::Scope::room : TicketBook::Scope::accountPair;
            if (!ticket || !services_.tickets.admits(*ticket, room, scope)) {
                return respond(401, R"({"error":"invalid_ticket"})", "application/json");
            }
            return services_.onHub([self = this->shared_from_this(), room] {
                const nlohmann::json body{{"authenticated", true},
                                          {"sockets", self->services_.hub.sockets(room)},
                                          {"store", self->services_.store.label()},
                                          {"available", self->services_.store.available()}};
                self->answer(200, body.dump(), "application/json");
            });
        }
        if (path == "/pair") {
            if (request.method() != http::verb::post) return respond(405, "");
            services_.onHub([self = this->shared_from_this(), body = std::move(request.body())] {
                // The desk answers through a callback, possibly later, and the callback's pointer
                // keeps the exchange alive until then.
                self->services_.desk.answer(self->address_, body, [self](PairingDesk::Answer answer) {
                    self->answer(answer.status, std::move(answer.body), "application/json");
                });
            });
            return;
        }
        respond(404, "not found\n");
    }

    // Runs f on the connection's own thread.
    template <class F> void back(F&& f) { net::dispatch(stream_.get_executor(), std::forward<F>(f)); }

    // respond() from the hub's thread.
    void answer(int status, std::string body, std::string_view type = "text/plain; charset=utf-8") {
        // Body and type are owned by the handler, since the caller's strings may be gone before
        // the connection's thread runs it.
        back([self = this->shared_from_this(), status, body = std::move(body), type = std::string(type)]() mutable {
            self->respond(status, std::move(body), type);
        });
    }

    void respond(int status, std::string body, std::string_view type = "text/plain; charset=utf-8") {
        // The response is shared with the write handler because the asynchronous write refers to
        // it until it completes. The 11 stands for HTTP/1.1.
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
        response->set(http::field::server, serverName);
        response->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        response->set(http::field::cache_control, "no-store");
        // Announces the close that finish() carries out. prepare_payload() below sets the length
        // from the body, so it has to come after the body is filled in.
        response->keep_alive(false);
        response->body() = std::move(body);
        response->prepare_payload();
        http::async_write(stream_, *response, [self = this->shared_from_this(), response](beast::error_code, std::size_t) {
            self->finish();
        });
    }

    void finish() {
        if (refused_) {
            // The client may still be sending the body: what it sends is read and dropped until it closes or the
            // request's time is up, since closing with bytes unread would reset the connection and could lose the
            // answer.
            if constexpr (!secure) {
                beast::error_code ignored;
                stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            }
            return drain();
        }
        if constexpr (secure) {
            // The closing TLS message goes out before the socket closes, so the client can tell a
            // complete answer from a cut connection.
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->stream_).socket().close(ignored);
            });
        } else {
            beast::error_code ignored;
            // Ends the sending side; the socket itself closes when the last handler lets go of the
            // exchange.
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    void drain() {
        // Each round overwrites the same 4096 bytes. The loop ends with the first error, which is
        // the client's close or the deadline set in start().
        stream_.async_read_some(net::buffer(scratch_), [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            if (!code) return self->drain();
            beast::error_code ignored;
            beast::get_lowest_layer(self->stream_).socket().close(ignored);
        });
    }

    Stream stream_;
    Services services_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::array<char, 4096> scratch_{};
    bool refused_ = false; // a body over the limit, still arriving
};

// Loads the configuration's certificate chain and key into a TLS context; the problem when one does not load.
std::optional<std::string> loadCertificate(net::ssl::context& tls, const RelayConfig& config) {
    // The chain is loaded before the key: OpenSSL compares a key with the certificate already in
    // the context, so a key that belongs to another certificate fails here and not at the first
    // handshake.
    beast::error_code code;
    tls.use_certificate_chain_file(config.certificate, code);
    if (code) return "The certificate " + config.certificate + " cannot be used: " + code.message();
    tls.use_private_key_file(config.key, net::ssl::context::pem, code);
    if (code) return "The key " + config.key + " cannot be used: " + code.message();
    return std::nullopt;
}

net::ssl::context serverTls() {
    net::ssl::context tls(net::ssl::context::tls_server);
    // With SSL 2 and 3 and TLS 1.0 and 1.1 switched off, TLS 1.2 and later remain. listen() and
    // reload() load the certificate into the context afterwards.
    tls.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                    net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
    return tls;
}

} // namespace

RelayServer::StoreMaker RelayServer::configuredStore(const RelayConfig& config, const platform::Clock& clock) {
    const auto redis = config.redis();
    const RelayLimits limits = config.limits;
    // The address and limits are copied into the maker, but the clock is captured by reference and
    // has to outlive the store made from it. A store setting that redis() cannot read yields the
    // memory store.
    return [redis, limits, &clock](net::io_context& context) -> std::unique_ptr<RoomStore> {
        if (redis) return std::make_unique<RedisRoomStore>(context, redis->host, redis->port, limits, clock);
        return std::make_unique<MemoryRoomStore>(limits, clock);
    };
}

// The store is made here because it may need the server's own context to run on. The hub and the
// desk work through timed_, while the tick, the health answer and reload() use store_ directly. An
// empty serverKey is replaced by a random one, so tickets from an earlier run do not count.
RelayServer::RelayServer(RelayConfig config, StoreMaker makeStore, const platform::Clock& clock)
    : config_(std::move(config)), ownedStore_(makeStore(context_)), store_(*ownedStore_), clock_(clock),
      tickets_(config_.serverKey.empty() ? TicketBook::randomKey() : config_.serverKey),
      hub_(timed_, tickets_, config_.limits, clock_), desk_(timed_, tickets_, config_.limits),
      tls_(serverTls()), acceptor_(context_), ticker_(context_), grace_(context_), acceptPause_(context_),
      self_(std::make_shared<RelayServer*>(this)) {
    makeWorkers();
}

// Here the caller owns the store and must keep it alive for as long as the server.
RelayServer::RelayServer(RelayConfig config, RoomStore& store, const platform::Clock& clock)
    : config_(std::move(config)), store_(store), clock_(clock),
      tickets_(config_.serverKey.empty() ? TicketBook::randomKey() : config_.serverKey),
      hub_(timed_, tickets_, config_.limits, clock_), desk_(timed_, tickets_, config_.limits),
      tls_(serverTls()), acceptor_(context_), ticker_(context_), grace_(context_), acceptPause_(context_),
      self_(std::make_shared<RelayServer*>(this)) {
    makeWorkers();
}

void RelayServer::makeWorkers() {
    // Counts from 1 because the thread that calls run() serves context_ itself: four threads mean
    // three workers, and one thread, or a setting of zero, means none.
    for (std::size_t i = 1; i < std::max<std::size_t>(config_.threads, 1); ++i) {
        workers_.push_back(std::make_unique<net::io_context>(1));
    }
}

RelayServer::~RelayServer() {
    if (reserve_ >= 0) ::close(reserve_);
}

// Opens the listening socket and queues the first accept and tick; nothing is accepted until run()
// carries them. The steps share one error code, and each runs only when those before it succeeded,
// so the message at the end describes the first failure.
platform::Result<std::uint16_t> RelayServer::listen() {
    using platform::Error;
    if (config_.secure()) {
        if (auto problem = loadCertificate(tls_, config_)) return Error(*problem);
    } else if (!RelayConfig::isLoopback(config_.address)) {
        return Error("Without a certificate the relay listens only on a loopback address");
    }
    beast::error_code code;
    const tcp::endpoint endpoint(net::ip::make_address(config_.address, code), config_.port);
    if (code) return Error("The address " + config_.address + " cannot be used");
    acceptor_.open(endpoint.protocol(), code);
    // Set before bind() so that a restarted relay can take its port again while old connections
    // are still in TIME_WAIT.
    if (!code) acceptor_.set_option(net::socket_base::reuse_address(true), code);
    if (!code && endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
        // "::" serves IPv4 clients too.
        acceptor_.set_option(net::ip::v6_only(false), code);
    }
    if (!code) acceptor_.bind(endpoint, code);
    if (!code) acceptor_.listen(net::socket_base::max_listen_connections, code);
    // A spare descriptor kept open for acceptFailed(). If it cannot be opened it stays negative,
    // and the shedding there is skipped.
    if (reserve_ < 0) reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (code) return Error("Cannot listen on " + config_.address + ":" + std::to_string(config_.port) + ": " + code.message());
    // Asked from the socket because a configured port of 0 lets the system choose; the caller gets
    // the port actually bound.
    const std::uint16_t port = acceptor_.local_endpoint().port();
    platform::logInfo("relay", "Listening on " + config_.address + ":" + std::to_string(port) +
                                   (config_.secure() ? " (TLS)" : " (plain, loopback only)") + " with the " +
                                   store_.label() + " store on " + std::to_string(threads()) +
                                   (threads() == 1 ? " thread" : " threads") +
                                   (config_.serverKey.empty() ? "; tickets last only as long as this run" : ""));
    accept();
    lastPong_ = clock_.uptime();
    tick();
    return port;
}

net::io_context& RelayServer::nextContext() {
    if (workers_.empty()) return context_;
    // Round robin over the hub's thread and the workers.
    const std::size_t turn = nextContext_++ % (workers_.size() + 1);
    return turn == 0 ? context_ : *workers_[turn - 1];
}

void RelayServer::accept() {
    // The new socket belongs to the chosen context, but this handler runs on the acceptor's,
    // context_, so it may touch the connection counts and metrics. One accept is pending at a
    // time, and each path that goes on has to start the next. The weak pointer lets a handler that
    // runs after the server has gone do nothing.
    acceptor_.async_accept(nextContext(), [weak = std::weak_ptr<RelayServer*>(self_)](beast::error_code code, tcp::socket socket) {
        auto self = weak.lock();
        if (!self) return;
        RelayServer& server = **self;
        if (code == net::error::operation_aborted || !server.acceptor_.is_open()) return;
        if (code) return server.acceptFailed(code);
        // One success ends the back-off, so the next failure starts again at the shortest pause.
        server.acceptBackoff_ = 0;
        beast::error_code ignored;
        const auto remote = socket.remote_endpoint(ignored);
        // The peer may have gone already, and then its address cannot be read; such connections
        // share the count kept under "unknown".
        const std::string address = ignored ? std::string("unknown") : remote.address().to_string();
        auto connection = server.connectionOf(ClientAddress::bucket(address));
        if (!connection) {
            // Over its address's bound: closed before a byte is read, costing the relay nothing more.
            server.metrics_->refused(RelayMetrics::Refusal::connections);
            socket.close(ignored);
            return server.accept();
        }
        socket.set_option(tcp::no_delay(true), ignored);
        // The place in the address's count moves into this bundle, and each copy of the bundle
        // shares it. The place is freed when the last copy is gone, whether that is an exchange or
        // the room socket that followed it.
        const Services services{server.hub_,     server.desk_,     server.store_,
                                server.tickets_, server.config_.limits, *server.metrics_,
                                server.context_.get_executor(), server.alive_, std::move(connection)};
        // The connection starts on the thread its socket was accepted for.
        const auto executor = socket.get_executor();
        if (server.config_.secure()) {
            auto exchange = std::make_shared<HttpExchange<ServerTlsStream>>(ServerTlsStream(std::move(socket), server.tls_),
                                                                             services, address);
            // Posted so that the first operation on the stream starts on its own thread and not on
            // this one.
            net::post(executor, [exchange] { exchange->start(); });
        } else {
            auto exchange = std::make_shared<HttpExchange<ServerTcpStream>>(ServerTcpStream(std::move(socket)), services,
                                                                             address);
            net::post(executor, [exchange] { exchange->start(); });
        }
        server.accept();
    });
}

void RelayServer::acceptFailed(const boost::system::error_code& code) {
    ++acceptFailures_;
    const double now = clock_.uptime();
    // At most one line in ten seconds, so a lasting shortage does not flood the log; the count
    // tells how many failures the line stands for.
    if (now - acceptLogged_ >= 10) {
        platform::logWarning("relay", "Accepting a connection failed: " + code.message() + " (" +
                                          std::to_string(acceptFailures_) + " times since the last report)");
        acceptLogged_ = now;
        acceptFailures_ = 0;
    }
    if ((code == net::error::no_descriptors || code.value() == ENFILE) && reserve_ >= 0) {
        // The reserve makes room for one descriptor: the waiting connection is taken and closed at once, so that
        // its client hears a refusal instead of waiting in the queue.
        ::close(reserve_);
        // Called directly because the descriptor just freed is needed at once. It is closed again
        // before the reserve is reopened, so the reserve can take its place.
        const int shed = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (shed >= 0) ::close(shed);
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    // Starting from 0 the pauses are 0.01 s, 0.02, 0.04 and so on to 0.64, then 1 s for as long as
    // the failures last. Without a pause, a lasting shortage would have the accept fail again and
    // again in a busy loop.
    acceptBackoff_ = std::clamp(acceptBackoff_ * 2, 0.01, 1.0);
    acceptPause_.expires_after(std::chrono::duration_cast<net::steady_timer::duration>(std::chrono::duration<double>(acceptBackoff_)));
    acceptPause_.async_wait([weak = std::weak_ptr<RelayServer*>(self_)](beast::error_code wait) {
        if (auto self = weak.lock(); self && !wait && (*self)->acceptor_.is_open()) (*self)->accept();
    });
}

// Takes a place for one more connection of the address, or gives null when the bound is reached.
// The place is returned by the pointer's deleter, so no path through an exchange or socket has to
// remember it.
std::shared_ptr<void> RelayServer::connectionOf(const std::string& address) {
    std::size_t& held = connections_[address];
    if (held >= config_.limits.connectionsPerAddress) {
        // operator[] has just created this entry if the address was new. With a bound of zero it
        // would stay in the map for good, since no place is taken whose return could erase it.
        if (held == 0) connections_.erase(address);
        return nullptr;
    }
    ++held;
    // The pointer only marks the place as taken; the server is not the place's to delete. The last holder may be
    // on any thread, and the count is the hub thread's.
    return std::shared_ptr<void>(static_cast<void*>(this), [weak = std::weak_ptr<RelayServer*>(self_), address](void*) {
        auto self = weak.lock();
        if (!self) return;
        // The server is looked up again on the hub's thread, since it may have gone while this was
        // queued.
        net::dispatch((*self)->context_, [weak, address] {
            auto self = weak.lock();
            if (!self) return;
            auto& connections = (*self)->connections_;
            // The entry goes with its last connection, so the map holds only addresses that are
            // connected now.
            if (auto found = connections.find(address); found != connections.end() && --found->second == 0) {
                connections.erase(found);
            }
        });
    });
}

void RelayServer::tick() {
    ticker_.expires_after(std::chrono::seconds(1));
    ticker_.async_wait([weak = std::weak_ptr<RelayServer*>(self_)](beast::error_code code) {
        auto self = weak.lock();
        if (!self || code) return;
        RelayServer& server = **self;
        if (server.stopping_) return;
        const double now = server.clock_.uptime();
        // Checked once a second, so the interval is rounded up to a tick: with pongSeconds at 2.5
        // the pong goes out on the third tick.
        if (now - server.lastPong_ >= server.config_.limits.pongSeconds) {
            server.lastPong_ = now;
            server.hub_.pong();
        }
        server.store_.tidy();
        server.tick();
    });
}

// Blocks the calling thread, which becomes the hub's thread, until stop() has finished. Each
// worker context gets one thread of its own, so the handlers of one connection do not run at the
// same time and need no locks.
void RelayServer::run() {
    std::vector<std::thread> threads;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    for (auto& worker : workers_) {
        // Keeps a worker running while it has no connections; without the guard its run() would
        // return at once and later sockets given to it would never be served.
        guards.push_back(net::make_work_guard(*worker));
        threads.emplace_back([&context = *worker] { context.run(); });
    }
    context_.run();
    // The hub has stopped; what the workers still hold ends with the server.
    for (auto& worker : workers_) worker->stop();
    for (auto& thread : threads) thread.join();
    // What is still queued for the hub may hold connections of the workers' contexts: it runs now, on this thread
    // while every context exists, so that no connection outlives the context its socket belongs to.
    if (!workers_.empty()) {
        // A stopped context runs nothing until it is restarted. poll() then runs what is ready and
        // returns without waiting for timers or sockets.
        context_.restart();
        context_.poll();
    }
}

void RelayServer::stop() {
    // Posted, so it may be called from another thread than the hub's. A second call finds
    // stopping_ set and does nothing.
    net::post(context_, [weak = std::weak_ptr<RelayServer*>(self_)] {
        auto self = weak.lock();
        if (!self) return;
        RelayServer& server = **self;
        if (server.stopping_) return;
        server.stopping_ = true;
        platform::logInfo("relay", "Stopping: closing " + std::to_string(server.hub_.sockets()) + " sockets");
        beast::error_code ignored;
        // New connections end before the sockets are closed, so none can slip in during the wait.
        // Closing the acceptor also ends the pending accept, whose handler sees the closed
        // acceptor and does not start another.
        server.acceptor_.close(ignored);
        server.acceptPause_.cancel();
        server.ticker_.cancel();
        // 1001 is the WebSocket code for an endpoint that is going away.
        server.hub_.closeAll(1001, "");
        server.waitForSockets(std::chrono::steady_clock::now() + stopGrace);
    });
}

void RelayServer::waitForSockets(std::chrono::steady_clock::time_point deadline) {
    // Exchanges and sockets each hold a copy of alive_, so a count of 1 means the server's own is
    // the last. The check repeats every 10 ms, and at the deadline the context stops even if some
    // are still open.
    if (alive_.use_count() == 1 || std::chrono::steady_clock::now() >= deadline) {
        context_.stop();
        return;
    }
    grace_.expires_after(std::chrono::milliseconds(10));
    grace_.async_wait([weak = std::weak_ptr<RelayServer*>(self_), deadline](beast::error_code code) {
        if (auto self = weak.lock(); self && !code) (*self)->waitForSockets(deadline);
    });
}

// Applies a changed file to the running relay, or changes nothing and returns false. What can
// fail, reading the file and loading the certificate, comes before the first change. It writes the
// configuration, limits and TLS context directly, without posting, so it must run on the hub's
// thread.
bool RelayServer::reload(const std::string& path) {
    if (path.empty()) {
        platform::logWarning("relay", "Reload asked for, but the relay runs without a configuration file: nothing changes");
        return false;
    }
    auto read = RelayConfig::load(path);
    if (!read) {
        platform::logError("relay", "The configuration " + path + " was not reloaded, the running one stays: " +
                                        read.error().message);
        return false;
    }
    RelayConfig next = std::move(read).value();
    // Settings that are fixed once the relay runs. A difference is reported but does not stop the
    // reload, so the limits in the same file still take effect.
    const std::pair<const char*, bool> restarts[] = {
        {"listen address", next.address != config_.address},
        {"port", next.port != config_.port},
        {"store", next.store != config_.store},
        {"serverKey", next.serverKey != config_.serverKey},
        {"choice between plain and TLS", next.secure() != config_.secure()},
    };
    // The new certificate is tried in a context of its own, so that a chain without its key never serves.
    std::optional<net::ssl::context> tls;
    // Stays empty when either configuration is plain; then the warning about plain and TLS is
    // given and the certificate settings stay as they were.
    if (config_.secure() && next.secure()) {
        tls.emplace(serverTls());
        if (auto problem = loadCertificate(*tls, next)) {
            platform::logError("relay", "The configuration " + path + " was not reloaded, the running one stays: " + *problem);
            return false;
        }
    }
    for (const auto& [name, changed] : restarts) {
        if (changed) platform::logWarning("relay", std::string("The ") + name + " changes only with a restart: the running one is kept");
    }
    // The sockets read the limits through config_, so they are changed in place.
    config_.limits = next.limits;
    // The hub, desk and store hold limits of their own and have to be told. Connections accepted
    // from now on copy the new ones from config_.
    hub_.setLimits(next.limits);
    desk_.setLimits(next.limits);
    store_.setLimits(next.limits);
    if (tls) {
        // A handshake under way holds its own reference to the old certificate and finishes with it.
        tls_ = std::move(*tls);
        // Stored so that config_ names the files in use. The certificate is loaded again on each
        // reload, so one renewed under the same file name is picked up too.
        config_.certificate = next.certificate;
        config_.key = next.key;
    }
    platform::logInfo("relay", "Reloaded " + path + ": the limits" + std::string(tls ? ", the certificate and key" : "") +
                                   " apply from now on; " + std::to_string(hub_.sockets()) + " sockets stay open");
    return true;
}

void RelayServer::accessChanged(std::string room) {
    // Carried to the hub's thread, so the caller may be on any other; the room's name is moved
    // along because the work runs after this call has returned.
    net::post(context_, [weak = std::weak_ptr<RelayServer*>(self_), room = std::move(room)] {
        if (auto self = weak.lock()) (*self)->hub_.accessChanged(room);
    });
}

} // namespace fernlow::relay
