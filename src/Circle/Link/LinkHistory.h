#pragma once

#include "Wire/LinkIssue.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// What one live link has been through: when it last connected, heard a peer and saw an acknowledgement, how often
// it retried and why it last failed. Each event is also appended to the connection log that every link of the
// process shares and that the connection page exports. The room is named in the log only by a tag derived from it.
class LinkHistory {
public:
    enum class Event { ready, retry, failure, recovered, paused };

    // The log's key in the user defaults, and the most lines it keeps (the newest last).
    static constexpr std::string_view logKey = "connection.events.v1";
    static constexpr std::size_t maxLines = 160;

    explicit LinkHistory(std::string_view room, platform::Defaults& defaults = platform::Defaults::standard(),
                         const platform::Clock& clock = platform::systemClock());

    // 16 lowercase hexadecimal characters: the start of SHA-256 over "diagnostics/1/" and the room id.
    static std::string tagFor(std::string_view room);

    const std::string& tag() const { return tag_; }

    std::optional<double> connected;
    std::optional<double> received;
    std::optional<double> synced;
    int retries = 0;
    std::optional<LinkIssue> issue;

    // Records the issue (when one is given) and appends "<UTC time> <tag> <event> <issue or ->" to the log.
    void log(Event event, std::optional<LinkIssue> issue = std::nullopt);

    // The stored log lines, oldest first.
    static std::vector<std::string> lines(const platform::Defaults& defaults = platform::Defaults::standard());

private:
    std::string tag_;
    platform::Defaults& defaults_;
    const platform::Clock& clock_;
};

std::string_view rawValue(LinkHistory::Event event);

} // namespace fernlow::circle
