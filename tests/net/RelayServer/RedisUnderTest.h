#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace fernlow::testing {

// A redis-server of the test's own on a free loopback port, keeping nothing on disk; it can be stopped and started
// again on the same port.
class RedisUnderTest {
public:
    // A durable one writes every change to its append-only file before answering, so that what it acknowledged
    // outlives a restart.
    explicit RedisUnderTest(bool durable = false);
    ~RedisUnderTest();

    // Whether Debian's redis-server is installed (scripts/setup installs it).
    static bool installed();

    // Starts it and waits until it answers; false when it did not come up.
    bool start();
    void stop();

    std::uint16_t port() const { return port_; }
    std::string store() const { return "redis://127.0.0.1:" + std::to_string(port_); }

private:
    std::uint16_t port_ = 0;
    pid_t pid_ = 0;
    bool durable_ = false;
    std::filesystem::path folder_;
};

} // namespace fernlow::testing
