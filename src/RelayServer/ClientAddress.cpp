/*
 * Parses the address text, unwraps mapped IPv4, then reduces what is still IPv6 to its first 64
 * bits.
 */
#include "RelayServer/ClientAddress.h"

#include <boost/asio/ip/address.hpp>

namespace fernlow::relay {

std::string ClientAddress::bucket(std::string_view text) {
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(std::string(text), error);
    // Text that does not parse is its own bucket, unchanged.
    if (error) return std::string(text);
    // Mapped addresses start with eight zero bytes, so without this step they would all share one
    // /64 bucket.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    }
    if (address.is_v4()) return address.to_string();
    auto bytes = address.to_v6().to_bytes();
    for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

} // namespace fernlow::relay
