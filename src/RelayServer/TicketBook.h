#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::relay {

// Access tickets: each names the socket path it opens ("/v2" rooms, or "/v3" account pairs) and is bound to one
// room by an HMAC-SHA256 under the server's key, so that nobody without the key can make one and a ticket for one
// room opens no other. A ticket carries a random nonce, so two tickets for one room differ; on "/v3" the ticket is
// the seat of one side of the pair. Tickets do not expire: a relay group keeps its member's ticket for good.
//
// Form: "r1." (or "a1." for "/v3") + 32 hexadecimal digits of nonce + "." + 64 of MAC.
class TicketBook {
public:
    enum class Scope { room, accountPair };

    // key: at least 32 bytes.
    explicit TicketBook(std::vector<std::uint8_t> key);

    // A key of 32 random bytes, for a run without a configured key.
    static std::vector<std::uint8_t> randomKey();

    std::string issue(std::string_view room, Scope scope = Scope::room) const;
    // Whether the ticket was issued here for this room and scope; compared in constant time.
    bool admits(std::string_view ticket, std::string_view room, Scope scope = Scope::room) const;

    // 64 lowercase hexadecimal characters, the form of every room id.
    static bool isRoom(std::string_view room);

private:
    std::string mac(std::string_view prefix, std::string_view room, std::string_view nonce) const;

    std::vector<std::uint8_t> key_;
};

} // namespace fernlow::relay
