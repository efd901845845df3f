/*
 * Makes and checks room tickets without storing any: issue draws a nonce and signs it with the
 * scope's prefix and the room, while admits recomputes that MAC from the ticket's own nonce and
 * compares. Both go through mac, so a change to the message built there turns away the tickets
 * issued before it.
 */
#include "RelayServer/TicketBook.h"

#include "Platform/Crypto.h"
#include "Platform/Fatal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace fernlow::relay {

namespace {

constexpr std::size_t nonceBytes = 16;
// A SHA-256 digest is 32 bytes at two digits each, so mac returns 64 characters.
constexpr std::size_t macDigits = 64;

std::string hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3a becomes "3a".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool lowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string_view prefixOf(TicketBook::Scope scope) { return scope == TicketBook::Scope::room ? "r1" : "a1"; }

} // namespace

TicketBook::TicketBook(std::vector<std::uint8_t> key) : key_(std::move(key)) {
    if (key_.size() < 32) platform::fatal("a ticket key of fewer than 32 bytes");
}

std::vector<std::uint8_t> TicketBook::randomKey() { return platform::Crypto::randomBytes(32); }

bool TicketBook::isRoom(std::string_view room) { return room.size() == 64 && lowerHex(room); }

std::string TicketBook::mac(std::string_view prefix, std::string_view room, std::string_view nonce) const {
    // The parts are of fixed length or end at a separator that none of them holds, so no two inputs read alike.
    std::string message = "fernlow-relay-ticket|";
    message.append(prefix).append("|").append(room).append("|").append(nonce);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length)) {
        platform::fatal("HMAC-SHA256 is not available");
    }
    return hex(digest, length);
}

std::string TicketBook::issue(std::string_view room, Scope scope) const {
    const auto nonce = platform::Crypto::randomBytes(nonceBytes);
    const std::string nonceText = hex(nonce.data(), nonce.size());
    const std::string_view prefix = prefixOf(scope);
    // The room is signed as given, but admits refuses one that fails isRoom, so check it before
    // calling.
    return std::string(prefix) + "." + nonceText + "." + mac(prefix, room, nonceText);
}

bool TicketBook::admits(std::string_view ticket, std::string_view room, Scope scope) const {
    const std::string_view prefix = prefixOf(scope);
    const std::size_t nonceDigits = nonceBytes * 2;
    // 2 + 1 + 32 + 1 + 64 = 100 characters. The exact length keeps the indexes and substr offsets
    // below inside the ticket.
    if (ticket.size() != prefix.size() + 1 + nonceDigits + 1 + macDigits) return false;
    if (ticket.substr(0, prefix.size()) != prefix || ticket[prefix.size()] != '.') return false;
    const auto nonce = ticket.substr(prefix.size() + 1, nonceDigits);
    if (ticket[prefix.size() + 1 + nonceDigits] != '.') return false;
    const auto given = ticket.substr(prefix.size() + 2 + nonceDigits);
    // Uppercase digits are refused, so a ticket has a single spelling. The check also keeps "|"
    // out of the nonce and the room, which the message in mac depends on.
    if (!lowerHex(nonce) || !lowerHex(given) || !isRoom(room)) return false;
    const std::string expected = mac(prefix, room, nonce);
    return CRYPTO_memcmp(expected.data(), given.data(), macDigits) == 0;
}

} // namespace fernlow::relay
