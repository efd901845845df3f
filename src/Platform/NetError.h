#pragma once

#include <system_error>

namespace fernlow::platform {

// What went wrong with a network transfer, as far as a caller needs to tell the cases apart.
enum class NetError {
    cannotFindHost = 1,      // the name does not resolve
    cannotConnectToHost = 2, // nothing answers at the address
    dnsLookupFailed = 3,     // the resolver itself failed
    timedOut = 4,
    refused = 5,             // the server answered, but not with what was asked (e.g. an HTTP status)
    closed = 6,              // the peer closed the connection
    messageTooLarge = 7,
    badAddress = 8,          // the URL cannot be used
    secureConnectionFailed = 9,
    cancelled = 10,
    other = 11,
};

const std::error_category& netErrorCategory();
std::error_code make_error_code(NetError error);

} // namespace fernlow::platform

template <> struct std::is_error_code_enum<fernlow::platform::NetError> : std::true_type {};
