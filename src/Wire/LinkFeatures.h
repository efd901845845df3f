#pragma once

#include "Records/Uuid.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::circle {

// The capability block two live links exchange when they meet. A block read from a peer keeps exactly what the
// peer sent; only the block this program builds for itself carries the defaults.
struct LinkFeatures {
    // The live-link protocol version this program speaks.
    static constexpr std::int64_t version = 1;

    std::optional<std::string> app;
    std::optional<std::int64_t> low;
    std::optional<std::int64_t> high;
    std::optional<std::vector<std::string>> supports;
    std::optional<Uuid> replyTo;
    std::optional<bool> test;

    // This program's own block: its version, protocol 1 to 1 and its abilities.
    static LinkFeatures ours(std::optional<Uuid> replyTo = std::nullopt, std::optional<bool> test = std::nullopt);
    // This program's version text, the same for the whole process.
    static const std::string& appVersion();

    // Whether a peer with this block can share a link with this program. A malformed range is not held against
    // the peer.
    bool compatible() const;
    // The peer's version when it looks like one (1 to 4 dot-separated groups of 1 to 5 digits), for showing.
    std::optional<std::string> display() const;
    bool lists(std::string_view ability) const;

    // Absent fields are left out, never written as null.
    nlohmann::json toJson() const;
    // Every key is optional and unknown keys are ignored; a key of the wrong type fails the read.
    static platform::Result<LinkFeatures> fromJson(const nlohmann::json& json);

    friend bool operator==(const LinkFeatures&, const LinkFeatures&) = default;
};

} // namespace fernlow::circle
