#include "App/Circle/PairingInputParser.h"

#include "Circle/Relay/RelayHost.h"

#include <QString>

#include <algorithm>
#include <regex>

namespace fernlow::app {

namespace {

// The parts of a URL reference as RFC 3986 (appendix B) splits it; path and fragment stay percent-encoded.
struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

std::optional<UrlParts> split(const std::string& text) {
    static const std::regex reference(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?$)");
    std::smatch match;
    if (!std::regex_match(text, match, reference)) return std::nullopt;
    UrlParts parts;
    if (match[2].matched) parts.scheme = match[2].str();
    if (match[4].matched) parts.authority = match[4].str();
    parts.path = match[5].str();
    if (match[6].matched) parts.query = match[7].str();
    if (match[8].matched) parts.fragment = match[9].str();
    return parts;
}

// Characters a URL may carry as they are: unreserved, reserved and "%".
bool isUrlCharacter(char c) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           allowed.find(c) != std::string_view::npos;
}

std::optional<std::string> linkToken(const std::string& trimmed, std::string_view host) {
    // A standard parser refuses spaces, controls and anything beyond ASCII; so does this one.
    if (trimmed.empty() || !std::all_of(trimmed.begin(), trimmed.end(), isUrlCharacter)) return std::nullopt;
    auto parts = split(trimmed);
    if (!parts || parts->scheme != "https" || !parts->authority) return std::nullopt;
    // No user information and no port: the authority is the host alone.
    if (*parts->authority != host) return std::nullopt;
    if (parts->query) return std::nullopt;
    static const std::regex path(R"(^/(?:[a-z]{2}(?:-[a-z]{2,4})?/)?account/?$)");
    static const std::regex fragment(R"(^invite=[0-9a-f]{40}$)");
    if (!std::regex_match(parts->path, path)) return std::nullopt;
    if (!parts->fragment || !std::regex_match(*parts->fragment, fragment)) return std::nullopt;
    return parts->fragment->substr(7);
}

std::string websiteHost() {
    std::string base = circle::RelayHost::accounts();
    return base.substr(std::string_view("https://").size());
}

} // namespace

std::optional<BrindoInput> BrindoInput::parse(std::string_view text) { return parse(text, websiteHost()); }

std::optional<BrindoInput> BrindoInput::parse(std::string_view text, std::string_view host) {
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype start = 0;
    qsizetype end = whole.size();
    while (start < end && whole[start].isSpace()) ++start;
    while (end > start && whole[end - 1].isSpace()) --end;
    const QString trimmed = whole.mid(start, end - start);

    // Spaces and hyphen-minus are dropped only for the code: "123 456" and "1-2-3-4-5-6" are codes.
    std::string compact;
    bool ascii = true;
    for (QChar c : trimmed) {
        if (c.isSpace() || c == QLatin1Char('-')) continue;
        if (c.unicode() > 0x7F) ascii = false;
        compact += static_cast<char>(c.unicode() & 0x7F);
    }
    if (ascii && compact.size() == 6 && std::all_of(compact.begin(), compact.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return BrindoInput{Kind::code, compact};

    if (auto token = linkToken(trimmed.toStdString(), host)) return BrindoInput{Kind::link, *token};
    return std::nullopt;
}

} // namespace fernlow::app
