/*
 * Turns NetError values into std::error_code: make_error_code pairs the number with one shared
 * category object, and that category later turns the number back into text.
 */
#include "Platform/NetError.h"

#include <string>

namespace fernlow::platform {

namespace {

class Category : public std::error_category {
public:
    const char* name() const noexcept override { return "fernlow.net"; }
    // The switch has no default label, so compilers that check enum switches can point out a new
    // NetError without a text; a number outside the enum, say 42, falls through to the general
    // text.
    std::string message(int value) const override {
        switch (static_cast<NetError>(value)) {
        case NetError::cannotFindHost: return "the host name does not resolve";
        case NetError::cannotConnectToHost: return "the host cannot be reached";
        case NetError::dnsLookupFailed: return "the name lookup failed";
        case NetError::timedOut: return "the request timed out";
        case NetError::refused: return "the server refused the request";
        case NetError::closed: return "the connection was closed";
        case NetError::messageTooLarge: return "a message was too large";
        case NetError::badAddress: return "the address cannot be used";
        case NetError::secureConnectionFailed: return "the secure connection failed";
        case NetError::cancelled: return "the transfer was cancelled";
        case NetError::other: return "the transfer failed";
        }
        return "the transfer failed";
    }
};

} // namespace

// Error categories are compared by address, so codes must refer to this single object for
// comparisons to hold.
const std::error_category& netErrorCategory() {
    static const Category category;
    return category;
}

std::error_code make_error_code(NetError error) { return {static_cast<int>(error), netErrorCategory()}; }

} // namespace fernlow::platform
