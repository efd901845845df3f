/*
 * Ties each link issue to its log word and its two user texts through one table. The enum's
 * numeric value is the row index, so lookups by issue index directly, while the lookup by word
 * scans the rows and casts the index back.
 */
#include "Wire/LinkIssue.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

#include <array>

namespace fernlow::circle {

namespace {

struct IssueText {
    std::string_view word;
    std::string_view chinese;
    std::string_view english;
};

// Rows must stand in the enum's order. The assertion below compares only the counts, so two
// swapped rows would still build and give each issue the other's word and texts.
constexpr std::array<IssueText, 11> issues{{
    {"auth", "服务器拒绝了房间凭证。", "The server rejected this room ticket."},
    {"unavailable", "暂时无法访问中继。", "The relay is unreachable."},
    {"timeout", "未按时收到握手或心跳回声。", "Handshake or heartbeat timed out."},
    {"channel", "实时通道中断或未能打开。", "The live channel closed or could not open."},
    {"overflow", "发送队列已满。", "The send queue filled up."},
    {"sync", "未收到伙伴对本次状态消息的确认。", "No partner acknowledgement for this state update."},
    {"legacy", "中继拒绝保存记录，已切换到实时模式。", "Relay rejected storage. Live messages only."},
    {"protocolGap", "双方支持的协议范围没有交集。", "Supported protocol ranges do not overlap."},
    {"invalidPair", "无法读取本机配对记录，原记录已保留。", "Local pairing record unreadable. Original preserved."},
    {"rate", "中继限制连接或消息频率。", "Relay connection or message limit reached."},
    {"rejected", "实时连接请求被拒绝，原因待确认。", "Live connection refused. Cause unconfirmed."},
}};

// One row per issue, in raw order: a new issue fails to build here until it has its word and texts.
static_assert(issues.size() == platform::enumCount<LinkIssue>([](LinkIssue issue) {
    // Having no default lets the compiler warn when an enumerator is not listed here.
    switch (issue) {
    case LinkIssue::auth:
    case LinkIssue::unavailable:
    case LinkIssue::timeout:
    case LinkIssue::channel:
    case LinkIssue::overflow:
    case LinkIssue::sync:
    case LinkIssue::legacy:
    case LinkIssue::protocolGap:
    case LinkIssue::invalidPair:
    case LinkIssue::rate:
    case LinkIssue::rejected: return true;
    }
    return false;
}));

} // namespace

// The issue must be a declared enumerator, as the index is not checked. The view points into
// static storage and stays valid for the whole run.
std::string_view rawValue(LinkIssue issue) { return issues[static_cast<std::size_t>(issue)].word; }

// The match is exact and case-sensitive: "timeout" is found at index 2 and becomes
// LinkIssue::timeout, while "Timeout" gives none.
std::optional<LinkIssue> linkIssueFromRawValue(std::string_view word) {
    for (std::size_t i = 0; i < issues.size(); ++i) {
        if (issues[i].word == word) return static_cast<LinkIssue>(i);
    }
    return std::nullopt;
}

std::string reason(LinkIssue issue) {
    const auto& text = issues[static_cast<std::size_t>(issue)];
    return scene::L(text.chinese, text.english);
}

} // namespace fernlow::circle
