#pragma once

#include "Platform/Log.h"

#include <memory>
#include <mutex>
#include <string>

namespace fernlow::platform {

// Sends entries to the systemd journal over its native datagram socket, with the subsystem and category as fields
// of their own (SUBSYSTEM, CATEGORY) next to MESSAGE, PRIORITY and SYSLOG_IDENTIFIER. Needs no library: the
// protocol is a datagram of "FIELD=value" lines. Entries are sent without waiting; when the journal is too busy to
// take one it is dropped rather than stall the main thread.
class JournalLog : public Log {
public:
    static constexpr const char* defaultSocket = "/run/systemd/journal/socket";

    // None when no journal listens at socketPath.
    static std::unique_ptr<JournalLog> connect(std::string socketPath = defaultSocket,
                                               std::string identifier = "fernlow",
                                               LogLevel minimum = LogLevel::debug);
    ~JournalLog() override;
    JournalLog(const JournalLog&) = delete;
    JournalLog& operator=(const JournalLog&) = delete;

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // The datagram of one entry. A value holding a newline is sent in the protocol's length-prefixed form; a message
    // longer than maxMessageBytes is cut there.
    static std::string entry(LogLevel level, std::string_view subsystem, std::string_view category,
                             std::string_view message, std::string_view identifier);
    static constexpr std::size_t maxMessageBytes = 64 * 1024;

    // Whether standard error already goes to the journal (the service manager says so in JOURNAL_STREAM), in which
    // case writing there as well would show every entry twice.
    static bool standardErrorIsJournal();

private:
    JournalLog(int fd, std::string socketPath, std::string identifier, LogLevel minimum);
    bool reconnect();

    std::mutex mutex_;
    int fd_;
    std::string socketPath_;
    std::string identifier_;
    LogLevel minimum_;
};

} // namespace fernlow::platform
