#pragma once

#include "Records/CircleMember.h"
#include "Records/Uuid.h"
#include "Records/VisitReason.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// One live play message between members whose links are up. The JSON form is the one every member's machine reads:
// keys named after the fields, optional fields left out when absent, the token in its upper-case text, the
// handwriting as standard base64. Sealing belongs to the live link.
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

    // Every field within the limits peers agree on (lengths in UTF-8 bytes), handwriting only as a well-formed note
    // on a hello lick: senders check before sending, receivers and scenes before playing.
    bool valid() const;

    nlohmann::json toJson() const;
    // A missing required field, a wrong type, an unknown kind or mood word, a visit reason other than 0 to 2, a
    // token that is no UUID or handwriting that is not base64 fails the whole read. Limits are valid()'s concern.
    static platform::Result<PlayEvent> fromJson(const nlohmann::json& json);

    friend bool operator==(const PlayEvent&, const PlayEvent&) = default;
};

std::string_view rawValue(PlayEvent::Kind kind);
std::optional<PlayEvent::Kind> playEventKindFromRawValue(std::string_view word);

} // namespace fernlow::circle
