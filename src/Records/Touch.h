#pragma once

#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace fernlow::circle {

// One friendly tap that a member gives another member's sheep. Taps in quick succession fold into one touch that
// counts them; a touch may answer another touch (a tap back).
struct Touch {
    // A touch whose latest tap is older than this, in seconds, is dropped everywhere.
    static constexpr double lifetime = 86400;

    std::string id;
    std::string from;
    std::string to;
    double at = 0;   // seconds since 1970 of the first tap
    double last = 0; // seconds since 1970 of the latest tap folded in
    int count = 1;
    std::optional<std::string> reply; // id of the touch this one answers

    // A new id: 12 lower-case hexadecimal characters of a random identifier.
    static std::string makeId();

    // The stored form: "id", "from", "to", "at", "last", "count" and, when present, "reply".
    nlohmann::json toJson() const;
    static platform::Result<Touch> fromJson(const nlohmann::json& json);

    friend bool operator==(const Touch&, const Touch&) = default;
};

} // namespace fernlow::circle
