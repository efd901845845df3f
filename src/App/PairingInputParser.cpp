/*
 * Tries a text first as a six-digit code, then as an invitation link of one fixed form; what fits
 * neither gives nullopt. The overload without a host takes it from the accounts service's address
 * and hands over to the other.
 */
#include "App/PairingInputParser.h"

#include "App/PairCode.h"

#include "Circle/Relay/RelayHost.h"

#include <regex>

namespace fernlow::app {

std::optional<BrindoInput> BrindoInput::parse(std::string_view text, std::string_view websiteHost) {
    const std::string_view trim = trimmed(text);
    std::string compact;
    // Spaces and hyphens are dropped for the code test only, so "123-456" gives "123456"; the link
    // is matched with them in place.
    for (char c : trim)
        if (!isAsciiSpace(c) && c != '-') compact += c;
    if (isSixDigits(compact)) return BrindoInput{Kind::code, compact};

    // The link is read whole: scheme, then exactly the website's host (so no user, password or port), a path and
    // a fragment, and no query.
    static constexpr std::string_view scheme = "https://";
    if (trim.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view rest = trim.substr(scheme.size());
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    // The host is compared byte for byte, so letter case counts.
    if (authority.empty() || authority != websiteHost || authority.find_first_of("@:") != std::string_view::npos)
        return std::nullopt;
    if (authorityEnd == std::string_view::npos) return std::nullopt;
    rest = rest.substr(authorityEnd);
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    const std::string path(rest.substr(0, hash));
    const std::string fragment(rest.substr(hash + 1));
    if (path.find('?') != std::string::npos) return std::nullopt;
    // Accepts "/account" with or without a closing slash, and at most one language folder before
    // it, such as "/en/" or "/zh-hans/", in lower case.
    static const std::regex pathRule("^/(?:[a-z]{2}(?:-[a-z]{2,4})?/)?account/?$");
    static const std::regex fragmentRule("^invite=[0-9a-f]{40}$");
    if (!std::regex_match(path, pathRule) || !std::regex_match(fragment, fragmentRule)) return std::nullopt;
    // Skips the 7 characters of "invite=", which leaves the 40 digits.
    return BrindoInput{Kind::link, fragment.substr(7)};
}

std::optional<BrindoInput> BrindoInput::parse(std::string_view text) {
    std::string host = circle::RelayHost::accounts();
    static constexpr std::string_view scheme = "https://";
    if (host.compare(0, scheme.size(), scheme) == 0) host.erase(0, scheme.size());
    return parse(text, host);
}

} // namespace fernlow::app
