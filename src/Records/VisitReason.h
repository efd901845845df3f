#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace fernlow::circle {

// Why a sheep comes to the glass. The number travels in play events.
enum class VisitReason : int { hello = 0, water = 1, stretch = 2 };

constexpr int rawValue(VisitReason reason) { return static_cast<int>(reason); }

constexpr std::optional<VisitReason> visitReasonFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<VisitReason>(raw);
}

// In the order the visit menus list them.
constexpr std::array<VisitReason, 3> allVisitReasons{VisitReason::hello, VisitReason::water, VisitReason::stretch};

// The menus' name of the reason, in the interface language.
std::string title(VisitReason reason);

} // namespace fernlow::circle
