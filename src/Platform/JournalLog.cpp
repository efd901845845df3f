/*
 * Formats each log entry as one datagram and sends it over a connected Unix socket. connect()
 * makes the object only once the socket is open; write() then builds the datagram with entry(),
 * sends it, and reopens the socket when the journal has gone away. The descriptor is shared by all
 * writing threads and guarded by the mutex. Failures to send are not reported to the caller.
 */
#include "Platform/JournalLog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::platform {

namespace {

int openConnected(const std::string& socketPath) {
    sockaddr_un address{};
    // A path as long as sun_path is refused too, because one byte must stay for the ending NUL,
    // which the zeroed struct supplies.
    if (socketPath.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Connecting a datagram socket sends nothing, but it fails when nobody is bound to the path,
    // and it sets the receiver for the later send().
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// syslog priorities, which the journal uses.
int priority(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return 7;
    case LogLevel::info: return 6;
    case LogLevel::warning: return 4;
    case LogLevel::error: return 3;
    }
    return 3;
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    if (value.find('\n') == std::string_view::npos) {
        out += '=';
        out += value;
    } else {
        out += '\n';
        std::uint64_t length = value.size();
        // The length is eight bytes, lowest first, whatever the machine's own order. The value
        // "a\nb" is sent as the name, a newline, 03 and seven zero bytes, the three bytes and a
        // newline.
        for (int i = 0; i < 8; ++i) out += static_cast<char>(length >> (8 * i) & 0xFF);
        out += value;
    }
    out += '\n';
}

} // namespace

JournalLog::JournalLog(int fd, std::string socketPath, std::string identifier, LogLevel minimum)
    : fd_(fd), socketPath_(std::move(socketPath)), identifier_(std::move(identifier)), minimum_(minimum) {}

JournalLog::~JournalLog() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<JournalLog> JournalLog::connect(std::string socketPath, std::string identifier, LogLevel minimum) {
    int fd = openConnected(socketPath);
    if (fd < 0) return nullptr;
    return std::unique_ptr<JournalLog>(new JournalLog(fd, std::move(socketPath), std::move(identifier), minimum));
}

std::string JournalLog::entry(LogLevel level, std::string_view subsystem, std::string_view category,
                              std::string_view message, std::string_view identifier) {
    // The limit counts the message alone; the "[category] " put before it comes on top.
    if (message.size() > maxMessageBytes) message = message.substr(0, maxMessageBytes);
    std::string shown = "[";
    shown += category;
    shown += "] ";
    shown += message;

    std::string datagram;
    appendField(datagram, "PRIORITY", std::to_string(priority(level)));
    appendField(datagram, "SYSLOG_IDENTIFIER", identifier);
    appendField(datagram, "SUBSYSTEM", subsystem);
    appendField(datagram, "CATEGORY", category);
    appendField(datagram, "MESSAGE", shown);
    return datagram;
}

// Call with mutex_ held. On failure fd_ is left at -1, which makes the next write() try again.
bool JournalLog::reconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = openConnected(socketPath_);
    return fd_ >= 0;
}

void JournalLog::write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) {
    if (level < minimum_) return;
    std::string datagram = entry(level, subsystem, category, message, identifier_);
    // The datagram is built before locking to keep the lock short. The lock covers the sending,
    // since another thread's reconnect() could otherwise close fd_ in the middle of it.
    std::lock_guard lock(mutex_);
    // The first attempt may find the connection dead and the second uses the new one; after that
    // the entry is dropped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fd_ < 0 && !reconnect()) return;
        ssize_t sent;
        do {
            sent = ::send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent >= 0) return;
        // A restarted journal leaves the old connection dead; anything else (a full queue) drops this entry.
        if (errno != ECONNREFUSED && errno != ENOTCONN) return;
        if (!reconnect()) return;
    }
}

bool JournalLog::standardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status{};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    // The variable is inherited by child processes, so it proves nothing alone: standard error may
    // have been redirected since, and then its device and inode differ.
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

} // namespace fernlow::platform
