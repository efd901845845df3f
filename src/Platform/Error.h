#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace fernlow::platform {

// Why an operation failed, in words a person can read in the log, with the system's code where there is one so that
// a caller can tell "not there" from "broken".
struct Error {
    std::string message;
    std::error_code code;

    Error() = default;
    explicit Error(std::string message, std::error_code code = {}) : message(std::move(message)), code(code) {}

    // "context: <the system's text for errnoValue>", keeping the code.
    static Error system(std::string_view context, int errnoValue);

    bool is(std::errc condition) const { return code == condition; }
};

} // namespace fernlow::platform
