#pragma once

#include "Circle/Records/CircleMember.h"
#include "Circle/Records/Uuid.h"
#include "Circle/Records/VisitReason.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// One live play message between members whose links are up. Its JSON form, its limits and its sealing belong to
// the live link.
struct PlayEvent {
    enum class Kind { hello, welcome, mood, down, move, tap, rub, launch, cancel, rescue, ball, lick, bye };

    Kind kind = Kind::hello;
    std::string from;
    std::string to;
    Uuid token = Uuid::random();
    float x = 0;
    float y = 0;
    float force = 0;
    bool stroking = false;
    std::optional<double> interval;
    std::optional<CircleMember::Mood> mood;
    std::optional<std::string> touch;
    std::optional<std::int64_t> touchN;
    std::optional<std::string> reply;
    std::optional<VisitReason> visitReason;
    std::optional<std::vector<std::uint8_t>> handwriting;

    // hello, welcome, mood and bye go to everyone (their `to` is their `from`); the others name one member.
    static bool isBroadcast(Kind kind);

    friend bool operator==(const PlayEvent&, const PlayEvent&) = default;
};

std::string_view rawValue(PlayEvent::Kind kind);
std::optional<PlayEvent::Kind> playEventKindFromRawValue(std::string_view word);

} // namespace fernlow::circle
