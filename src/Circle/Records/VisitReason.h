#pragma once

#include <cstdint>
#include <optional>

namespace fernlow::circle {

// Why a sheep comes to the glass. The number travels in play events.
enum class VisitReason : int { hello = 0, water = 1, stretch = 2 };

constexpr int rawValue(VisitReason reason) { return static_cast<int>(reason); }

constexpr std::optional<VisitReason> visitReasonFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<VisitReason>(raw);
}

} // namespace fernlow::circle
