#pragma once

#include "Records/RecordJson.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace fernlow::circle {

// One nudge from one member to another.
struct CircleNudge {
    // Seconds after which the stores and the hub drop a nudge.
    static constexpr double lifetime = 86400;
    // Seconds during which the scene still plays a nudge.
    static constexpr double playable = 120;

    std::string id;
    std::string from;
    std::string to;
    double at = 0; // seconds since 1970

    nlohmann::json toJson(DateForm form = DateForm::secondsSince1970) const;
    static platform::Result<CircleNudge> fromJson(const nlohmann::json& json,
                                                  DateForm form = DateForm::secondsSince1970);

    friend bool operator==(const CircleNudge&, const CircleNudge&) = default;
};

} // namespace fernlow::circle
