#pragma once

#include "Records/CircleMember.h"
#include "Platform/Defaults.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// A shared pasture's assignment of the six room flowers to its members, so that every member wears a different one
// and every member's machine comes to the same assignment. The hub settles it whenever it rebuilds its view of the
// members and keeps it in the user defaults under "flowers.v1." and the pasture's scope.
struct FlowerBook {
    // Member id to flower raw value.
    std::map<std::string, std::int64_t, std::less<>> kinds;

    // Records each member's own room flower, then hands every member still without one the free room flower its
    // id prefers. Entries of former members stay. Answers whether anything was recorded.
    bool settle(const std::vector<CircleMember>& members);

    // The stored book, or an empty one when nothing is stored or the stored data does not decode.
    static FlowerBook load(std::string_view scope, const platform::Defaults& defaults);
    void save(std::string_view scope, platform::Defaults& defaults) const;
    static void erase(std::string_view scope, platform::Defaults& defaults);

    nlohmann::json toJson() const;
    static platform::Result<FlowerBook> fromJson(const nlohmann::json& json);

    friend bool operator==(const FlowerBook&, const FlowerBook&) = default;
};

} // namespace fernlow::circle
