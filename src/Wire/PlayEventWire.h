#pragma once

#include "Records/PlayEvent.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>

namespace fernlow::circle {

// The limits and the JSON form of a play event as it travels inside a sealed envelope. The sender checks valid()
// before sealing, the receiver after opening, the scenes before playing.
struct PlayEventWire {
    PlayEventWire() = delete;

    static constexpr std::size_t maxIdBytes = 180;
    static constexpr std::size_t maxTouchBytes = 24;
    static constexpr std::int64_t maxTouchCount = 999;
    static constexpr double maxInterval = 2;

    static bool valid(const PlayEvent& event);
    // Whether the bytes are a handwritten note in its version-1 byte form (strokes of byte points, 4 to 521
    // bytes, at most 40 strokes and 240 points).
    static bool noteBytesValid(std::span<const std::uint8_t> bytes);

    // Fields that may be absent are left out when absent.
    static nlohmann::json toJson(const PlayEvent& event);
    // A missing required field, a wrong type, an unknown kind or mood word or a visit reason other than 0, 1 or 2
    // fails the whole read. Limits are valid()'s business, not the reader's.
    static platform::Result<PlayEvent> fromJson(const nlohmann::json& json);
};

} // namespace fernlow::circle
