#pragma once

#include "Platform/Clock.h"
#include "Platform/Result.h"
#include "RelayServer/PairingDesk.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RelayMetrics.h"
#include "RelayServer/RoomHub.h"
#include "RelayServer/RoomStore.h"
#include "RelayServer/TicketBook.h"
#include "RelayServer/TimedRoomStore.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fernlow::relay {

// The relay and pairing service on Boost.Beast: HTTPS and secure WebSockets (plain ones only on a loopback
// address) on one port. "/v2" and "/v3" upgrades open room sockets; GET "/health", "/connection" and
// "/v3/connection" answer the connection test; GET "/metrics" (to loopback clients only) the operator's monitoring;
// POST "/pair" is the pairing service. The thread that calls run() owns the hub, the desk, the store's callbacks
// and the accepting; with "threads" above 1 the connections (TLS, HTTP, WebSocket framing and writing) are dealt
// round robin over it and the worker threads, and reach the hub only through posts to its thread, so that every
// limit is still counted in one place.
class RelayServer {
public:
    // What "/health" begins with: the clients' connection test recognises the relay by it.
    static constexpr std::string_view healthWord = "wendle-live-v2";

    RelayServer(RelayConfig config, RoomStore& store, const platform::Clock& clock = platform::systemClock());
    // A store made on the server's io_context (the shared ones talk to the network on it), owned by the server.
    using StoreMaker = std::function<std::unique_ptr<RoomStore>(boost::asio::io_context& context)>;
    RelayServer(RelayConfig config, StoreMaker makeStore, const platform::Clock& clock = platform::systemClock());
    // The store the configuration names: "memory", or Redis.
    static StoreMaker configuredStore(const RelayConfig& config, const platform::Clock& clock = platform::systemClock());
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Reads the certificate and key and binds the port; the port bound (the configured one, or the one the system
    // chose for 0).
    platform::Result<std::uint16_t> listen();
    // Serves until stop() on this thread and the configuration's further threads; returns once every socket is
    // closed or a short grace has passed, and the further threads have ended.
    void run();
    // From any thread: stops accepting, closes every room socket with 1001 (going away), and ends run().
    void stop();
    // On the server thread, as a SIGHUP asks: reads the configuration file again and applies what can change
    // while running (the limits, and the certificate and key for the handshakes from now on), keeping every room,
    // socket and kept record. What needs a restart (listen address, port, store, serverKey, plain or TLS) is
    // logged as kept; a file that does not read or check, or a certificate that does not load, leaves the running
    // configuration as it was. Answers whether the file was applied.
    bool reload(const std::string& path);
    // From any thread: tells the "/v3" sockets of a pair's room that the account's access changed.
    void accessChanged(std::string room);

    const TicketBook& tickets() const { return tickets_; }
    // The hub thread's own; for tests through post() to context().
    RoomHub& hub() { return hub_; }
    boost::asio::io_context& context() { return context_; }
    // The threads that carry connections, the hub's included.
    std::size_t threads() const { return workers_.size() + 1; }

    class Connection;

private:
    void makeWorkers();
    // The context the next connection runs on.
    boost::asio::io_context& nextContext();
    void accept();
    // After a failed accept: waits, so that a lasting failure (out of descriptors) does not spin, and sheds the
    // waiting connection with the reserve descriptor so that it does not stay queued.
    void acceptFailed(const boost::system::error_code& code);
    // Counts a connection against its address; none when the address holds its limit.
    std::shared_ptr<void> connectionOf(const std::string& address);
    void tick();
    void waitForSockets(std::chrono::steady_clock::time_point deadline);

    RelayConfig config_;
    boost::asio::io_context context_;
    // Declared after the hub's context and before everything the connections reach, so that the connections they
    // still hold at the end are destroyed after the hub and the rest, but while the hub's context can take posts.
    std::vector<std::unique_ptr<boost::asio::io_context>> workers_;
    std::size_t nextContext_ = 0;
    std::unique_ptr<RoomStore> ownedStore_;
    RoomStore& store_;
    const platform::Clock& clock_;
    std::shared_ptr<RelayMetrics> metrics_ = std::make_shared<RelayMetrics>();
    TimedRoomStore timed_{store_, metrics_};
    TicketBook tickets_;
    RoomHub hub_;
    PairingDesk desk_;
    boost::asio::ssl::context tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer ticker_;
    boost::asio::steady_timer grace_;
    boost::asio::steady_timer acceptPause_;
    double acceptBackoff_ = 0;
    int reserve_ = -1; // a descriptor kept open to be given up when there are none left
    std::size_t acceptFailures_ = 0;
    double acceptLogged_ = -1e9;
    std::map<std::string, std::size_t> connections_;
    double lastPong_ = 0;
    bool stopping_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<RelayServer*> self_;
};

} // namespace fernlow::relay
