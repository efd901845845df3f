#include "Circle/Relay/RelayRandom.h"

#include "Platform/Fatal.h"

#include <openssl/rand.h>

#include <limits>

namespace fernlow::circle {

namespace {

void fill(unsigned char* bytes, int count) {
    if (RAND_bytes(bytes, count) != 1) platform::fatal("the system's random generator failed");
}

} // namespace

Uuid RelayRandom::uuid() {
    Uuid id;
    fill(id.bytes.data(), static_cast<int>(id.bytes.size()));
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::uint32_t RelayRandom::between(std::uint32_t low, std::uint32_t high) {
    if (high < low) platform::fatal("an empty range was asked of the random generator");
    const std::uint64_t span = std::uint64_t(high) - low + 1;
    const std::uint64_t range = std::uint64_t(std::numeric_limits<std::uint32_t>::max()) + 1;
    // Values at or above the last whole multiple of span are drawn again.
    const std::uint64_t limit = range - range % span;
    for (;;) {
        std::uint32_t value = 0;
        fill(reinterpret_cast<unsigned char*>(&value), sizeof value);
        if (value < limit) return static_cast<std::uint32_t>(low + value % span);
    }
}

} // namespace fernlow::circle
