#pragma once

#include "Platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The reply to a request for a sign-in code. A local test service hands the code back itself; the real one mails it.
struct Challenge {
    std::optional<std::string> localCode;

    static platform::Result<Challenge> decode(std::string_view body);
};

} // namespace fernlow::app
