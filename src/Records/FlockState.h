#pragma once

#include "Records/CircleMember.h"
#include "SceneBase/Vector.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::circle {

// The replicated record of a shared flock: which scene the room shows, the reset generation, and each sheep's
// latest change. Members exchange and merge whole states. Stamps carry a counter in their high 32 bits and the
// writer in their low 32 bits, so larger stamps are newer and two writers never make the same stamp.
struct FlockState {
    struct Entry {
        std::uint64_t stamp = 0;
        std::optional<CircleMember::Mood> mood;
        bool gone = false;
        // Ground point (x, z) in metres, for sheep placed by members (keys 2^32 and above).
        std::optional<scene::float2> point;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The room's natural sheep have the keys 0 to 55.
    static constexpr std::uint64_t natural = 56;
    // Placed sheep kept at most.
    static constexpr std::size_t maxPlaced = 18;
    // Keys of placed sheep are stamps and so at least this.
    static constexpr std::uint64_t firstPlacedKey = 1ull << 32;
    static constexpr std::uint64_t maxStamp = 0x7FFF'FFFF'FFFF'FFFEull;
    // A state whose newest stamp lies above this is refused when heard or loaded: it is valid, but it would leave
    // the room about a million changes before a new stamp passed maxStamp, so a member could poison the room with
    // one record.
    static constexpr std::uint64_t highestAccepted = 0x7FF0'0000'0000'0000ull;
    static constexpr std::size_t maxBytes = 1124;
    // The scenes a room may show, as indices into the shared scenes.
    static constexpr std::uint8_t sharedSceneCount = 4;

    std::uint64_t generation = 0;
    std::uint64_t landscape = 0;
    std::uint8_t theme = 0;
    std::map<std::uint64_t, Entry> changes;

    // The compact binary form, kept in the user defaults and sent over the live link.
    std::vector<std::uint8_t> bytes() const;
    // Parses and checks every limit; none on any fault.
    static std::optional<FlockState> parse(std::span<const std::uint8_t> data);

    // The largest of the generation, the landscape and every entry's stamp.
    std::uint64_t newest() const;

    void merge(const FlockState& other);
    // Keeps the 18 newest placed sheep; natural sheep stay.
    void trim();

    friend bool operator==(const FlockState&, const FlockState&) = default;
};

} // namespace fernlow::circle
