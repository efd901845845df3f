#pragma once

#include "Circle/Hub/PastureStore.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace fernlow::circle {

// Trims a touch thread, in its wire form, until the record that carries it fits a byte limit: the oldest item goes
// first (a touch by its latest tap, a receipt by its time; on equal times the touch), at most 80 removals.
struct ThreadFitting {
    using Encode = std::function<std::optional<std::string>(const ThreadWire& wire)>;

    struct Fitted {
        ThreadWire wire;
        std::string encoded;
    };

    static constexpr int mostRemovals = 80;

    // None when encoding fails, nothing is left to remove, or 80 removals did not bring it under the limit.
    static std::optional<Fitted> fit(const ThreadWire& wire, std::size_t limit, const Encode& encode);
};

} // namespace fernlow::circle
