/*
 * Checks how routing tables and a list of interfaces turn into a network path, by giving
 * pathFrom() text in the layout of the kernel's route files, and then runs a live monitor once.
 * The pathFrom() tests need no network, while the last one depends on the machine delivering a
 * first update within five seconds.
 */
#include "Platform/Net/NetlinkPathMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fernlow::platform {
namespace {

using Interface = NetlinkPathMonitor::Interface;

// The first row is the default route, with destination and mask both zero; the second only reaches
// the local network.
constexpr std::string_view ipv4 =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";

TEST(NetlinkPathMonitor, ThePathGoesThroughTheDefaultRoutesInterfaces) {
    const std::vector<Interface> interfaces = {
        {"lo", true, true, {"127.0.0.1"}},
        {"wlan0", true, false, {"192.168.1.5"}},
        {"docker0", true, false, {"172.17.0.1"}},
    };
    // docker0 is up and has an address, but no default route names it, so it stays out of the
    // path. Each entry joins the interface name and its address, which is why a new address makes
    // a different path.
    const auto path = NetlinkPathMonitor::pathFrom(ipv4, "", interfaces);
    EXPECT_EQ(path.status, NetworkPath::Status::satisfied);
    EXPECT_EQ(path.interfaces, std::vector<std::string>{"wlan0 192.168.1.5"});

    // Another address on the same interface is another path.
    auto moved = interfaces;
    moved[1].addresses = {"10.0.0.7"};
    EXPECT_NE(NetlinkPathMonitor::pathFrom(ipv4, "", moved), path);
}

TEST(NetlinkPathMonitor, IPv6DefaultRoutesCountToo) {
    // An all-zero destination with prefix length 00 is the default route; the interface name is
    // the last column.
    const std::string ipv6 = std::string(32, '0') + " 00 " + std::string(32, '0') +
                             " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00450003     eth0\n";
    const auto path = NetlinkPathMonitor::pathFrom("", ipv6, {{"eth0", true, false, {"2001:db8::5"}}});
    EXPECT_EQ(path.interfaces, std::vector<std::string>{"eth0 2001:db8::5"});
}

TEST(NetlinkPathMonitor, NoAddressedInterfaceBeyondLoopbackIsOffline) {
    struct Case {
        std::vector<Interface> interfaces;
        NetworkPath::Status status;
    };
    // The route table names wlan0 throughout. The last case shows that an addressed interface is
    // enough for a satisfied status even when no default route goes through it.
    const Case cases[] = {
        {{{"lo", true, true, {"127.0.0.1"}}}, NetworkPath::Status::unsatisfied},
        {{{"wlan0", false, false, {"192.168.1.5"}}}, NetworkPath::Status::unsatisfied}, // down
        {{{"wlan0", true, false, {}}}, NetworkPath::Status::unsatisfied},               // no address
        {{{"eth1", true, false, {"10.1.2.3"}}}, NetworkPath::Status::satisfied},        // no default route
    };
    for (const auto& c : cases) EXPECT_EQ(NetlinkPathMonitor::pathFrom(ipv4, "", c.interfaces).status, c.status);
}

TEST(NetlinkPathMonitor, ReportsThePathAtStartAndStopsPromptly) {
    NetlinkPathMonitor monitor;
    std::mutex mutex;
    std::condition_variable signal;
    int updates = 0;
    // The callback may run on another thread, hence the lock. It refers to locals declared after
    // the monitor, which are destroyed before it, so cancel() has to come before the end of the
    // test.
    monitor.start([&](NetworkPath) {
        std::lock_guard lock(mutex);
        ++updates;
        signal.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so an update that came before this point is not
        // missed.
        EXPECT_TRUE(signal.wait_for(lock, std::chrono::seconds(5), [&] { return updates > 0; }));
    }
    monitor.cancel();
    // Read without the lock, which relies on no callback running once cancel() has returned. The
    // second cancel() must do nothing.
    const int seen = updates;
    monitor.cancel();
    EXPECT_EQ(updates, seen);
}

} // namespace
} // namespace fernlow::platform
