#pragma once

#include "Records/Uuid.h"
#include "Circle/Relay/LinkEndpoint.h"
#include "Platform/Defaults.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>

namespace fernlow::circle {

// The stored membership of one relay group: its secret, the ticket the relay accepts for this member, whether the
// user made the group, and the user's member id in it.
struct RelayKeep {
    // Most people in one group.
    static constexpr std::size_t mostMembers = 6;
    // Longest display name a member record carries, in characters (grapheme clusters).
    static constexpr std::size_t nameLimit = 40;
    // Seconds the relay keeps a member record, and the group's "info" and "closed" records.
    static constexpr std::int64_t memberKeep = 2592000;
    // Seconds the relay keeps a nudge or touch-thread record.
    static constexpr std::int64_t nudgeKeep = 86400;

    Uuid secret;
    std::string access;
    bool owner = false;
    std::string me;

    // "circle/" and the secret's upper-case text: what the room id and room key are derived from.
    std::string liveSecret() const;
    LinkEndpoint config(const platform::Defaults& defaults = platform::Defaults::standard()) const;

    // A random secret with the group mark: "C" at index 14 of its text, where a random UUID has its version "4".
    static Uuid newSecret();
    // Whether a secret carries the group mark (a relay group's) rather than a pair's.
    static bool isPasture(const Uuid& secret);
    // "p-" and 12 lower-case hexadecimal digits.
    static std::string newMemberID();

    // {"secret", "access", "owner", "me"}, all required.
    nlohmann::json toJson() const;
    static platform::Result<RelayKeep> fromJson(const nlohmann::json& json);

    friend bool operator==(const RelayKeep&, const RelayKeep&) = default;
};

} // namespace fernlow::circle
