/*
 * Sends one datagram to a Unix socket named by the caller or the environment, opening a socket for
 * that one send and closing it again. An empty name counts as success; every other failure comes
 * back as an error.
 */
#include "Platform/ServiceNotify.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::platform {

Result<void> ServiceNotify::tell(std::string_view state) {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return tell(state, socket ? socket : "");
}

Result<void> ServiceNotify::tell(std::string_view state, const std::string& socket) {
    if (socket.empty()) return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that filled sun_path exactly is refused too, which leaves a zero byte after the
    // longest path.
    if (socket.size() >= sizeof(address.sun_path)) return Error("The notification socket's name is too long");
    if (socket.front() != '/' && socket.front() != '@') {
        return Error("The notification socket \"" + socket + "\" is neither a path nor an abstract name");
    }
    std::memcpy(address.sun_path, socket.data(), socket.size());
    // An abstract name starts with a zero byte in place of the "@", and its length is counted exactly.
    if (socket.front() == '@') address.sun_path[0] = '\0';
    // "@abc" counts four bytes after the offset: the zero byte and "abc". Passing the whole
    // structure's size would make the trailing zeros part of an abstract name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size());

    const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return Error::system("Cannot open a socket to tell the service manager", errno);
    const ssize_t sent = ::sendto(descriptor, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    // Saved first, because close() may overwrite errno.
    const int sendError = errno;
    ::close(descriptor);
    if (sent < 0) return Error::system("Cannot tell the service manager " + std::string(state), sendError);
    if (static_cast<std::size_t>(sent) != state.size()) return Error("The service manager got only part of " + std::string(state));
    return {};
}

} // namespace fernlow::platform
