#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::circle {

// Why a live link failed. The raw word goes into the connection log; the reason is shown to the user.
enum class LinkIssue {
    auth,
    unavailable,
    timeout,
    channel,
    overflow,
    sync,
    legacy,
    protocolGap,
    invalidPair,
    rate,
    rejected,
};

std::string_view rawValue(LinkIssue issue);
std::optional<LinkIssue> linkIssueFromRawValue(std::string_view word);
// The bilingual explanation of the cause.
std::string reason(LinkIssue issue);

} // namespace fernlow::circle
