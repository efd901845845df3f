#pragma once

#include "Platform/PathMonitor.h"

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fernlow::platform {

// The network path from the kernel's routing socket: every link, address or route change re-reads the default
// routes (/proc/net/route, /proc/net/ipv6_route) and the interfaces, on a thread of its own ("Fernlow.path").
class NetlinkPathMonitor : public PathMonitor {
public:
    struct Interface {
        std::string name;
        bool up = false;       // IFF_UP and IFF_RUNNING
        bool loopback = false;
        std::vector<std::string> addresses; // routable addresses (no link-local ones), as text
    };

    NetlinkPathMonitor() = default;
    ~NetlinkPathMonitor() override;

    void start(std::function<void(NetworkPath)> onUpdate) override;
    void cancel() override;

    // The path for the given route tables and interfaces: satisfied through the interfaces that carry a default
    // route and have an address; failing that (a network without a default route, such as a local one), through
    // any running interface other than loopback that has an address.
    static NetworkPath pathFrom(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                const std::vector<Interface>& interfaces);
    // The machine's path now.
    static NetworkPath current();

private:
    void run(std::function<void(NetworkPath)> onUpdate, int socket, int wake);

    std::thread thread_;
    int wake_ = -1;
};

} // namespace fernlow::platform
