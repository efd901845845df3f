/*
 * Creates, marks and stores the membership of a relay group, and derives the link's secret text
 * and endpoint from it. The group mark sits inside the secret itself, so isPasture needs nothing
 * else to recognize one.
 */
#include "Circle/Relay/RelayKeep.h"

#include "Records/RecordJson.h"
#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayRandom.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace fernlow::circle {

std::string RelayKeep::liveSecret() const { return "circle/" + secret.text(); }

LinkEndpoint RelayKeep::config(const platform::Defaults& defaults) const {
    return LinkEndpoint{RelayHost::live(defaults), access};
}

Uuid RelayKeep::newSecret() {
    std::string text = RelayRandom::uuid().text();
    // In the 8-4-4-4-12 text, index 14 opens the third group. "C" is a hexadecimal digit, so the
    // changed text still parses and the dereference below holds.
    text[14] = 'C';
    return *Uuid::parse(text);
}

bool RelayKeep::isPasture(const Uuid& secret) { return secret.text()[14] == 'C'; }

std::string RelayKeep::newMemberID() {
    std::string digits;
    for (char c : RelayRandom::uuid().text()) {
        if (c != '-') digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // Twelve digits cover the first two groups of the UUID and stop short of its fixed version
    // digit: "1A2B3C4D-5E6F-..." gives "p-1a2b3c4d5e6f".
    return "p-" + digits.substr(0, 12);
}

nlohmann::json RelayKeep::toJson() const {
    return {{"secret", secret.text()}, {"access", access}, {"owner", owner}, {"me", me}};
}

platform::Result<RelayKeep> RelayKeep::fromJson(const nlohmann::json& json) {
    const auto secretText = RecordJson::text(json, "secret");
    auto access = RecordJson::text(json, "access");
    const auto owner = RecordJson::boolean(json, "owner");
    auto me = RecordJson::text(json, "me");
    // The test on owner asks whether the flag is there; a stored false passes.
    if (!secretText || !access || !owner || !me) {
        return platform::Error("a relay membership lacks its secret, ticket, owner flag or member id");
    }
    const auto secret = Uuid::parse(*secretText);
    if (!secret) return platform::Error("a relay membership's secret is not a UUID");
    return RelayKeep{*secret, std::move(*access), *owner, std::move(*me)};
}

} // namespace fernlow::circle
