#pragma once

#include "Records/CircleMember.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace fernlow::circle::testing {

// A member named by its id, with the flower it chose, if any: all the flower rules read of a member.
inline CircleMember member(std::string id, std::optional<std::int64_t> flower = std::nullopt) {
    CircleMember m;
    m.id = std::move(id);
    m.name = m.id;
    m.flower = flower;
    return m;
}

} // namespace fernlow::circle::testing
