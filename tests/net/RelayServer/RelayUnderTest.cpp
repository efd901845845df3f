/*
 * Starts a relay server inside the test process and takes it down again. The constructor fills in
 * the configuration, writes the certificate files when TLS is on, picks the store, listens and
 * only then starts the thread that runs the server, so the port is known before a test builds an
 * address with socketUrl() or url(). The destructor stops the server, joins the thread, destroys
 * the server and deletes the files, in that order.
 */
#include "net/RelayServer/RelayUnderTest.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fernlow::testing {

namespace {

double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

// Made on the first call and kept until the process ends, so relays in one process present the
// same certificate.
const TestCertificate& RelayUnderTest::certificate() {
    static const TestCertificate made = TestCertificate::make("localhost");
    return made;
}

RelayUnderTest::RelayUnderTest(Options options) : tls_(options.tls), storeClock_(wallClock(), 0) {
    relay::RelayConfig config;
    config.address = "127.0.0.1";
    // Port 0 lets the system choose a free port, which listen() then reports, so relays can run
    // side by side.
    config.port = 0;
    config.limits = options.limits;
    if (tls_) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("fernlow-relay-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before the server gets their paths.
        std::ofstream(folder_ / "certificate.pem") << certificate().certificate;
        std::ofstream(folder_ / "key.pem") << certificate().key;
        config.certificate = (folder_ / "certificate.pem").string();
        config.key = (folder_ / "key.pem").string();
    }
    config.store = options.store;
    config.serverKey = options.serverKey;
    config.threads = options.threads;
    if (config.redis()) {
        server_ = std::make_unique<relay::RelayServer>(config, relay::RelayServer::configuredStore(config, storeClock_));
    } else {
        store_ = std::make_unique<relay::MemoryRoomStore>(config.limits, storeClock_);
        server_ = std::make_unique<relay::RelayServer>(config, *store_);
    }
    const auto port = server_->listen();
    if (!port) throw std::runtime_error(port.error().message);
    port_ = port.value();
    thread_ = std::thread([this] { server_->run(); });
}

RelayUnderTest::~RelayUnderTest() {
    server_->stop();
    // Destroying a std::thread that is still joinable would terminate the process.
    thread_.join();
    server_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string RelayUnderTest::socketUrl(const std::string& path) const {
    return (tls_ ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(port_) + path;
}

std::string RelayUnderTest::url(const std::string& path) const {
    return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

} // namespace fernlow::testing
