#pragma once

#include "Records/Uuid.h"

#include <cstdint>

namespace fernlow::circle {

// Randomness for what guards a pasture (group and pair secrets, invitation codes): drawn from the operating
// system's cryptographic generator, never from a seeded one, since a secret is the key to its room.
struct RelayRandom {
    RelayRandom() = delete;

    // A version 4 UUID from secure random bytes.
    static Uuid uuid();
    // Uniform in [low, high], without modulo bias.
    static std::uint32_t between(std::uint32_t low, std::uint32_t high);
};

} // namespace fernlow::circle
