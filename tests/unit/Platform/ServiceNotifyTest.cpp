/*
 * Binds a datagram socket in the place of the service manager's, sends one message to it through
 * ServiceNotify::tell and reads it back. The same call is then made with an empty name, which
 * counts as success, and with names that must fail with a telling message.
 */
#include "Platform/ServiceNotify.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace fernlow::platform {
namespace {

// The service manager's socket in the abstract namespace, as systemd names it in $NOTIFY_SOCKET ("@...").
TEST(ServiceNotify, ReachesAnAbstractSocketAndRefusesNamesThatAreNone) {
    // The process id keeps test runs going on at the same time from binding the same name.
    const std::string name = "fernlow-notify-test-" + std::to_string(::getpid());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Byte 0 stays NUL, which marks an abstract name. The length given to bind ends with the name,
    // since further zero bytes would count as part of it.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);

    ASSERT_TRUE(ServiceNotify::tell("READY=1", "@" + name));
    pollfd wait{fd, POLLIN, 0};
    // Bounded, so that a lost message fails here instead of blocking in recv.
    ASSERT_EQ(::poll(&wait, 1, 2000), 1);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::recv(fd, buffer, sizeof(buffer), 0))), "READY=1");
    ::close(fd);

    EXPECT_TRUE(ServiceNotify::tell("READY=1", "")) << "started by hand: nothing to tell";
    struct Bad {
        std::string socket;
        const char* says;
    };
    const Bad bad[] = {
        {"relative/notify", "neither a path nor an abstract name"},
        {"/" + std::string(200, 'x'), "too long"},
        {"/nonexistent-folder-of-fernlow/notify", "Cannot tell the service manager READY=1"},
    };
    for (const Bad& b : bad) {
        const auto told = ServiceNotify::tell("READY=1", b.socket);
        ASSERT_FALSE(told) << b.socket;
        EXPECT_NE(told.error().message.find(b.says), std::string::npos) << told.error().message;
    }
}

} // namespace
} // namespace fernlow::platform
