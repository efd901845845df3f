/*
 * Speaks the client side of the RFB handshake over a UNIX stream socket, then writes key and
 * pointer events to it. The handshake is strictly ordered, each reply being read whole before the
 * next step is sent. Afterwards nothing more is read, so a true result from an event means only
 * that the socket took its bytes, not that the compositor has acted on them.
 */
#include "ui/Wallpaper/Wayland/VncInput.h"

#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::wallpaper::testing {

namespace {

// The limit for each wait on the socket, not for a whole read: every piece that arrives starts it
// afresh.
constexpr int patienceMs = 5000;
constexpr std::uint8_t securityNone = 1;
constexpr std::uint8_t keyEventMessage = 4;
constexpr std::uint8_t pointerEventMessage = 5;

} // namespace

VncInput::~VncInput() {
    if (fd_ >= 0) ::close(fd_);
}

// Fills the buffer completely or fails, since a stream socket may deliver a message in pieces. A
// timeout, an error and the peer closing all give false.
bool VncInput::read(void* into, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, patienceMs) <= 0) return false;
        const ssize_t got = ::recv(fd_, bytes, size, 0);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool VncInput::connect(const std::string& socket, std::string& why) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null, so a name exactly as long as sun_path is
    // refused too.
    if (fd_ < 0 || socket.size() >= sizeof address.sun_path) {
        why = "no socket";
        return false;
    }
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        why = "cannot reach wayvnc at " + socket + ": " + std::strerror(errno);
        return false;
    }
    char version[12];
    // Only the major version is compared; the last four bytes, the minor version and a newline,
    // may be anything.
    if (!read(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0) {
        why = "wayvnc did not greet";
        return false;
    }
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
    // test process.
    if (::send(fd_, "RFB 003.008\n", 12, MSG_NOSIGNAL) != 12) return false;
    std::uint8_t count = 0;
    if (!read(&count, 1) || count == 0) {
        why = "wayvnc offers no way in";
        return false;
    }
    std::vector<std::uint8_t> types(count);
    if (!read(types.data(), count)) return false;
    bool none = false;
    for (std::uint8_t type : types) none = none || type == securityNone;
    if (!none) {
        why = "wayvnc wants a password";
        return false;
    }
    if (::send(fd_, &securityNone, 1, MSG_NOSIGNAL) != 1) return false;
    std::uint8_t result[4];
    // Zero in all four bytes means success, so their order does not matter here.
    if (!read(result, 4) || result[0] | result[1] | result[2] | result[3]) {
        why = "wayvnc refused the client";
        return false;
    }
    // A nonzero flag asks the server to leave its other clients connected.
    const std::uint8_t shared = 1;
    if (::send(fd_, &shared, 1, MSG_NOSIGNAL) != 1) return false;
    // The screen's size, its pixel format and the length of its name, then the name.
    std::uint8_t init[24];
    if (!read(init, sizeof init)) {
        why = "wayvnc sent no description of its screen";
        return false;
    }
    // Big-endian, as RFB numbers are: bytes 0, 0, 1, 2 give 258. Widening before the shift keeps
    // the top byte out of a signed int's sign bit.
    const std::uint32_t nameLength = std::uint32_t(init[20]) << 24 | std::uint32_t(init[21]) << 16 |
                                     std::uint32_t(init[22]) << 8 | init[23];
    std::vector<char> name(nameLength);
    if (nameLength > 4096 || !read(name.data(), nameLength)) return false;
    return true;
}

// Two padding bytes follow the down flag, then the keysym, high byte first: Escape pressed
// (0xff1b) goes out as 4, 1, 0, 0, 0, 0, 0xff, 0x1b.
bool VncInput::send(std::uint32_t keysym, bool down) {
    const std::uint8_t message[8] = {keyEventMessage,
                                     static_cast<std::uint8_t>(down ? 1 : 0),
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(keysym >> 24),
                                     static_cast<std::uint8_t>(keysym >> 16),
                                     static_cast<std::uint8_t>(keysym >> 8),
                                     static_cast<std::uint8_t>(keysym)};
    return fd_ >= 0 && ::send(fd_, message, sizeof message, MSG_NOSIGNAL) == sizeof message;
}

// Negative coordinates become 0. Each is sent as two bytes, high first, so x = 290 goes out as 1,
// 34.
bool VncInput::point(int x, int y, bool leftDown) {
    const auto ux = static_cast<std::uint16_t>(x < 0 ? 0 : x);
    const auto uy = static_cast<std::uint16_t>(y < 0 ? 0 : y);
    const std::uint8_t message[6] = {pointerEventMessage, static_cast<std::uint8_t>(leftDown ? 1 : 0),
                                     static_cast<std::uint8_t>(ux >> 8), static_cast<std::uint8_t>(ux),
                                     static_cast<std::uint8_t>(uy >> 8), static_cast<std::uint8_t>(uy)};
    return fd_ >= 0 && ::send(fd_, message, sizeof message, MSG_NOSIGNAL) == sizeof message;
}

bool VncInput::type(std::uint32_t keysym, std::uint32_t held) {
    bool sent = true;
    if (held) sent = send(held, true);
    sent = sent && send(keysym, true) && send(keysym, false);
    // The release comes first in the expression, so it is tried even after an earlier send failed
    // and the modifier is not left held on the seat.
    if (held) sent = send(held, false) && sent;
    return sent;
}

} // namespace fernlow::wallpaper::testing
