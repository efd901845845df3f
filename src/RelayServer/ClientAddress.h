#pragma once

#include <string>
#include <string_view>

namespace fernlow::relay {

// The name under which a client's address is counted for the rate limits: an IPv4 address as it is (also when it
// comes mapped into IPv6), an IPv6 address by its /64 network, since one subscriber commonly holds a whole /64 and
// could otherwise walk the limits address by address.
struct ClientAddress {
    ClientAddress() = delete;
    static std::string bucket(std::string_view address);
};

} // namespace fernlow::relay
