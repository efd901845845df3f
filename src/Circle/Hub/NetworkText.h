#pragma once

#include "Platform/Error.h"

#include <optional>
#include <string>

namespace fernlow::circle {

// What a person reads for a failed network transfer (an HTTPS request or a WebSocket), in the interface's
// language, in place of the transport's own English words and codes. The transport's detail stays in the log.
struct NetworkText {
    NetworkText() = delete;

    // None when the error is not a network failure.
    static std::optional<std::string> of(const platform::Error& error);
};

} // namespace fernlow::circle
