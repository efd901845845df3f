#pragma once

#include "Records/Touch.h"

#include <string>
#include <vector>

namespace fernlow::circle {

// One friend's touches that the user has not opened yet, shown as dew drops beside the user's sheep.
struct DewInfo {
    std::string friendId;
    std::vector<Touch> touches;

    // The latest tap among the touches, seconds since 1970; 0 when there are none.
    double newest() const;

    friend bool operator==(const DewInfo&, const DewInfo&) = default;
};

} // namespace fernlow::circle
