/*
 * Builds the service URLs from host names held in the settings, falling back to a built-in default
 * when a setting is absent, empty or malformed. Each URL function reads its setting through
 * hostSetting, which relies on isHost and logs an error when it rejects a value.
 */
#include "Circle/Relay/RelayHost.h"

#include "Platform/Log.h"

#include <algorithm>
#include <cctype>

namespace fernlow::circle {

namespace {

std::string hostSetting(const platform::Defaults& defaults, std::string_view key, std::string_view fallback) {
    auto value = defaults.string(key);
    if (!value || value->empty()) return std::string(fallback);
    if (!RelayHost::isHost(*value)) {
        platform::logError("circle", "The setting " + std::string(key) + " is not a host name; using " +
                                         std::string(fallback));
        return std::string(fallback);
    }
    return *value;
}

} // namespace

bool RelayHost::isHost(std::string_view text) {
    // The extra 6 leaves room for a colon and five port digits.
    if (text.empty() || text.size() > 253 + 6) return false;
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text as the name.
    std::string_view name = text.substr(0, colon);
    if (name.empty()) return false;
    const bool nameOk = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
    if (!nameOk) return false;
    if (colon == std::string_view::npos) return true;
    std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    // A second colon lands in the port text and fails here. Since only one to five digits get past
    // this line, std::stoi can neither throw nor overflow; "70000" converts and is then refused by
    // the range check.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int value = std::stoi(std::string(port));
    return value >= 1 && value <= 65535;
}

std::string RelayHost::base(const platform::Defaults& defaults) {
    return "https://" + hostSetting(defaults, relayHostKey, defaultRelayHost);
}

std::string RelayHost::live(const platform::Defaults& defaults) {
    // Only the scheme changes: a host whose name holds "http" keeps its name.
    std::string url = base(defaults);
    // Replaces exactly the five letters of "https" at the front, which base always writes, and
    // leaves "://" in place.
    url.replace(0, 5, "wss");
    return url + "/v2";
}

std::string RelayHost::accountSocket(const platform::Defaults& defaults) {
    return "wss://" + hostSetting(defaults, accountRelayHostKey, defaultAccountRelayHost) + "/v3";
}

std::string RelayHost::pair(const platform::Defaults& defaults) { return base(defaults) + "/pair"; }

std::string RelayHost::accounts(const platform::Defaults& defaults) {
    return "https://" + hostSetting(defaults, websiteHostKey, defaultWebsiteHost);
}

} // namespace fernlow::circle
