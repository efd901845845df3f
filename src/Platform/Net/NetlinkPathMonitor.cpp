/*
 * Reports the machine's network path once at the start and again after each change the kernel
 * announces. start() opens a routing socket and an eventfd and hands both to a thread, where run()
 * waits on the two. A notice serves only as a trigger: its content is discarded and current()
 * reads the route tables and interfaces afresh, leaving the decision to pathFrom(). cancel() wakes
 * the thread through the eventfd and joins it before closing that descriptor.
 */
#include "Platform/Net/NetlinkPathMonitor.h"

#include "Platform/Log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace fernlow::platform {

namespace {

constexpr unsigned routeUp = 0x1; // RTF_UP

// Reads to the end of the stream, as /proc files give no useful size. A file that cannot be opened
// yields an empty string, which counts as a table without routes.
std::string readFile(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Splits on any run of white space. Blank lines are left out, so each row has at least one field.
std::vector<std::vector<std::string>> rows(std::string_view text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (words >> word) fields.push_back(word);
        if (!fields.empty()) out.push_back(std::move(fields));
    }
    return out;
}

// Text that is not a number gives 0, so a route with unreadable flags counts as down. "0003" gives
// 3, which has the up bit set.
unsigned hexNumber(const std::string& text) {
    try {
        return static_cast<unsigned>(std::stoul(text, nullptr, 16));
    } catch (...) {
        return 0;
    }
}

// Collects the names in a set, so an interface with a default route in both tables appears once.
std::set<std::string> defaultRouteInterfaces(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    std::set<std::string> names;
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    for (const auto& row : rows(ipv4Routes)) {
        if (row.size() < 8 || row[0] == "Iface") continue;
        // A default route needs both destination and mask to be zero; the size check above
        // guarantees that field 7 exists.
        if (row[1] == "00000000" && row[7] == "00000000" && (hexNumber(row[3]) & routeUp)) names.insert(row[0]);
    }
    // destination prefix source prefix next-hop metric refcount use flags name
    for (const auto& row : rows(ipv6Routes)) {
        if (row.size() < 10) continue;
        // The IPv6 form of the same test: an all-zero destination with prefix length 00. A default
        // entry on lo leads nowhere outside the machine.
        if (row[0] == std::string(32, '0') && row[1] == "00" && (hexNumber(row[8]) & routeUp) && row[9] != "lo") {
            names.insert(row[9]);
        }
    }
    return names;
}

// getifaddrs() lists one entry per address, so entries are merged by name. An interface without a
// usable address is still kept, with an empty list.
std::vector<NetlinkPathMonitor::Interface> interfacesNow() {
    std::vector<NetlinkPathMonitor::Interface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        auto it = std::find_if(found.begin(), found.end(), [&](const auto& i) { return i.name == entry->ifa_name; });
        if (it == found.end()) {
            found.push_back({entry->ifa_name, (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING),
                             (entry->ifa_flags & IFF_LOOPBACK) != 0, {}});
            // push_back may have moved the elements, so the iterator is taken again.
            it = found.end() - 1;
        }
        if (!entry->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const std::uint32_t host = ntohl(address->sin_addr.s_addr);
            // In host order the first two bytes are on top: 169 is 0xA9 and 254 is 0xFE. Without
            // ntohl the shift would keep the wrong half on a little-endian machine.
            if ((host >> 16) == 0xA9FE) continue; // 169.254/16
            inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) continue;
            inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
        } else {
            continue;
        }
        it->addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return found;
}

} // namespace

NetworkPath NetlinkPathMonitor::pathFrom(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                         const std::vector<Interface>& interfaces) {
    const auto routed = defaultRouteInterfaces(ipv4Routes, ipv6Routes);
    auto describe = [](const Interface& i) {
        auto addresses = i.addresses;
        // Sorted, as are the interfaces below, so the same network gives the same text whatever
        // order the kernel lists it in.
        std::sort(addresses.begin(), addresses.end());
        std::string text = i.name;
        for (const auto& address : addresses) text += " " + address;
        return text;
    };
    NetworkPath path;
    for (const auto& i : interfaces) {
        if (i.up && !i.loopback && !i.addresses.empty() && routed.contains(i.name)) path.interfaces.push_back(describe(i));
    }
    // Used only if no interface passed the stricter test, so one with a default route is never
    // mixed with one without.
    if (path.interfaces.empty()) {
        for (const auto& i : interfaces) {
            if (i.up && !i.loopback && !i.addresses.empty()) path.interfaces.push_back(describe(i));
        }
    }
    std::sort(path.interfaces.begin(), path.interfaces.end());
    path.status = path.interfaces.empty() ? NetworkPath::Status::unsatisfied : NetworkPath::Status::satisfied;
    return path;
}

// The three reads are not one snapshot. A change between them also leaves a notice on the socket,
// and run() then reads again.
NetworkPath NetlinkPathMonitor::current() {
    return pathFrom(readFile("/proc/net/route"), readFile("/proc/net/ipv6_route"), interfacesNow());
}

NetlinkPathMonitor::~NetlinkPathMonitor() { cancel(); }

// Does nothing while a monitor thread is running. The socket is bound before the thread takes its
// first reading, so a change in between is queued, not lost.
void NetlinkPathMonitor::start(std::function<void(NetworkPath)> onUpdate) {
    if (thread_.joinable()) return;
    const int routeSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (routeSocket >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                            RTMGRP_IPV6_ROUTE;
        if (bind(routeSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            logWarning("net", std::string("The routing socket could not be bound: ") + std::strerror(errno));
        }
    } else {
        logWarning("net", std::string("No routing socket: ") + std::strerror(errno) +
                              "; the network counts as online from now on");
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread gets its own copies of both descriptors. It closes the routing socket itself; the
    // eventfd belongs to cancel().
    thread_ = std::thread([this, onUpdate = std::move(onUpdate), routeSocket, wake = wake_] {
        pthread_setname_np(pthread_self(), "Fernlow.path");
        run(onUpdate, routeSocket, wake);
        if (routeSocket >= 0) close(routeSocket);
    });
}

// onUpdate is called on this thread, so the receiver has to do its own hop to another.
void NetlinkPathMonitor::run(std::function<void(NetworkPath)> onUpdate, int routeSocket, int wake) {
    if (routeSocket < 0) {
        // Without change notices a stale "offline" could never be lifted, so only a usable path is reported.
        onUpdate(NetworkPath{NetworkPath::Status::satisfied, {"unknown"}});
    } else {
        onUpdate(current());
    }
    pollfd watched[2] = {{wake, POLLIN, 0}, {routeSocket, POLLIN, 0}};
    // Without a routing socket only the eventfd is watched, and the thread just waits to be
    // stopped.
    const nfds_t count = routeSocket >= 0 ? 2 : 1;
    while (true) {
        if (poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked first, so a stop wins over a notice that arrived with it.
        if (watched[0].revents) return;
        if (count > 1 && watched[1].revents) {
            char buffer[8192];
            // Empties the socket so that a burst of notices leads to one report. Notices lost to a
            // full queue do no harm, as the state is read again anyway.
            while (recv(routeSocket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            }
            onUpdate(current());
        }
    }
}

// Once this returns, no further onUpdate runs and start() may be called again. It must not be
// called from onUpdate, as the thread would then join itself.
void NetlinkPathMonitor::cancel() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
        logWarning("net", "The path monitor could not be woken to stop");
    }
    thread_.join();
    // Only after the join, because the thread polls this descriptor until it ends.
    close(wake_);
    wake_ = -1;
}

} // namespace fernlow::platform
