/*
 * Draws secrets and unbiased whole numbers from the platform's random source.
 */
#include "Circle/Relay/RelayRandom.h"

#include "Platform/Crypto.h"
#include "Platform/Fatal.h"

#include <array>

#include <limits>

namespace fernlow::circle {

Uuid RelayRandom::uuid() { return Uuid::random(); }

std::uint32_t RelayRandom::between(std::uint32_t low, std::uint32_t high) {
    if (high < low) platform::fatal("an empty range was asked of the random generator");
    // Computed in 64 bits because the full 32-bit range has 4294967296 values, which would wrap to
    // 0.
    const std::uint64_t span = std::uint64_t(high) - low + 1;
    const std::uint64_t range = std::uint64_t(std::numeric_limits<std::uint32_t>::max()) + 1;
    // Values at or above the last whole multiple of span are drawn again.
    const std::uint64_t limit = range - range % span;
    for (;;) {
        std::array<std::uint8_t, 4> bytes{};
        platform::Crypto::randomBytes(bytes);
        const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                    std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        if (value < limit) return static_cast<std::uint32_t>(low + value % span);
    }
}

} // namespace fernlow::circle
