#pragma once

#include "Platform/ManualClock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RelayServer.h"
#include "net/TestCertificate.h"

#include <boost/asio/post.hpp>

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::testing {

// The relay service on a loopback port of its own, served on its own thread, over TLS with a certificate for
// "localhost" made by the test (or plain, when asked). Its store runs on a clock the test can move, so codes and
// kept records expire without waiting.
class RelayUnderTest {
public:
    struct Options {
        bool tls = true;
        relay::RelayLimits limits;
        std::string store = "memory"; // or "redis://127.0.0.1:<port>"
        std::vector<std::uint8_t> serverKey; // relays that share a store share their key
        std::size_t threads = 1;
    };

    explicit RelayUnderTest(Options options);
    RelayUnderTest() : RelayUnderTest(Options{}) {}
    ~RelayUnderTest();

    // The certificate every secure relay under test presents; clients trust it as their authority.
    static const TestCertificate& certificate();

    std::uint16_t port() const { return port_; }
    // "wss://localhost:<port><path>" (or "ws://127.0.0.1:<port><path>" for a plain relay).
    std::string socketUrl(const std::string& path) const;
    // "https://localhost:<port><path>" (or "http://127.0.0.1:...").
    std::string url(const std::string& path) const;

    relay::RelayServer& server() { return *server_; }
    platform::ManualClock& storeClock() { return storeClock_; }

    // Runs f on the relay's thread and returns its result.
    template <class F> auto onRelay(F f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        boost::asio::post(server_->context(), [&task] { task(); });
        return result.get();
    }

private:
    bool tls_;
    std::filesystem::path folder_;
    platform::ManualClock storeClock_;
    std::unique_ptr<relay::MemoryRoomStore> store_; // the memory store; a Redis store is the server's own
    std::unique_ptr<relay::RelayServer> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace fernlow::testing
