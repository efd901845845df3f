#pragma once

#include <cstdint>

namespace fernlow::scene {

// The one seeded random generator of the scenes. Its output is fixed bit for bit, floats included, because layouts
// that every member's machine draws must agree; every draw advances the state exactly one step.
struct SplitMix64 {
    std::uint64_t state = 0;

    constexpr explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    constexpr std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A multiple of 2^-24 in [0, 1): the top 24 bits, which a float holds exactly.
    constexpr float unit() { return static_cast<float>(next() >> 40) * 0x1p-24f; }

    // lo + (hi - lo) u, each operation rounded to float.
    constexpr float range(float lo, float hi) {
        const float d = hi - lo;
        const float u = unit();
        const float scaled = d * u;
        return lo + scaled;
    }
};

} // namespace fernlow::scene
