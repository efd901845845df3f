/*
 * Checks play events against their limits and converts them to and from JSON. Reading establishes
 * only that the fields are there and have the right types, so an event that was read can still
 * break the limits, and the validity check is a separate step for the caller. The words for the
 * kinds come from one table indexed by the enum's value, which serves both directions.
 */
#include "Records/PlayEvent.h"

#include "Records/GlassDrawing.h"

#include "Platform/Base64.h"
#include "Platform/EnumList.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace fernlow::circle {

namespace {

// A word's index is its kind's enum value. The check below compares only the counts, so two
// swapped words would still build and change the meaning of messages.
constexpr std::array<std::string_view, 13> words{"hello",  "welcome", "mood",   "down",   "move",
                                                 "tap",    "rub",     "launch", "cancel", "rescue",
                                                 "ball",   "lick",    "bye"};

// One wire word per kind, in raw order: a new kind fails to build here until it has its word.
static_assert(words.size() == platform::enumCount<PlayEvent::Kind>([](PlayEvent::Kind kind) {
    switch (kind) {
    case PlayEvent::Kind::hello:
    case PlayEvent::Kind::welcome:
    case PlayEvent::Kind::mood:
    case PlayEvent::Kind::down:
    case PlayEvent::Kind::move:
    case PlayEvent::Kind::tap:
    case PlayEvent::Kind::rub:
    case PlayEvent::Kind::launch:
    case PlayEvent::Kind::cancel:
    case PlayEvent::Kind::rescue:
    case PlayEvent::Kind::ball:
    case PlayEvent::Kind::lick:
    case PlayEvent::Kind::bye: return true;
    }
    return false;
}));

constexpr std::size_t longestId = 180;
constexpr std::size_t longestTouchId = 24;

// Both ends are included. Infinities fail as well, since the callers pass finite bounds.
bool within(double value, double lo, double hi) { return !std::isnan(value) && value >= lo && value <= hi; }

// An absent id fits, but a present one must have 1 to 24 bytes, so an empty string is not a way to
// say "none".
bool touchIdFits(const std::optional<std::string>& id) {
    return !id || (!id->empty() && id->size() <= longestTouchId);
}

// A float field that must be there and be a number; integers count, as some writers send 0 for 0.0.
std::optional<double> requiredNumber(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// An explicit null counts as absent, so optional fields may be sent either way.
bool present(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && !found->is_null();
}

} // namespace

bool PlayEvent::isBroadcast(Kind kind) {
    return kind == Kind::hello || kind == Kind::welcome || kind == Kind::mood || kind == Kind::bye;
}

bool PlayEvent::valid() const {
    if (handwriting) {
        // An empty optional never equals a value, so handwriting on a lick without a reason fails
        // here as well.
        if (kind != Kind::lick || visitReason != VisitReason::hello) return false;
        // The note is decoded only to test it; the event goes on holding the raw bytes.
        if (!GlassDrawing::fromBytes(*handwriting)) return false;
    }
    // A visit reason goes with a lick and nothing else: a lick without one fails, and so does a
    // tap with one.
    if (visitReason.has_value() != (kind == Kind::lick)) return false;
    // An empty addressee passes this line and is caught at the end: a broadcast needs it equal to
    // the sender, which is not empty, and the other kinds test it directly.
    if (from.empty() || from.size() > longestId || to.size() > longestId) return false;
    if (!within(x, -1, 1) || !within(y, -1, 1) || !within(force, 0, 1)) return false;
    if (interval && !within(*interval, 0, 2)) return false;
    if (!touchIdFits(touch) || !touchIdFits(reply)) return false;
    if (touchN && (*touchN < 1 || *touchN > 999)) return false;
    if (isBroadcast(kind)) return to == from;
    return !to.empty() && to != from;
}

// The floats widen to JSON's doubles exactly, so narrowing them again in fromJson gives back the
// same values.
nlohmann::json PlayEvent::toJson() const {
    nlohmann::json json = {{"kind", rawValue(kind)}, {"from", from},  {"to", to},
                           {"token", token.text()},  {"x", x},        {"y", y},
                           {"force", force},         {"stroking", stroking}};
    if (interval) json["interval"] = *interval;
    if (mood) json["mood"] = rawValue(*mood);
    if (touch) json["touch"] = *touch;
    if (touchN) json["touchN"] = *touchN;
    if (reply) json["reply"] = *reply;
    if (visitReason) json["visitReason"] = rawValue(*visitReason);
    if (handwriting) json["handwriting"] = platform::Base64::encode(*handwriting);
    return json;
}

// Reads the required fields first, then the optional ones, and returns at the first failure, so a
// half-filled event never reaches the caller.
platform::Result<PlayEvent> PlayEvent::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return platform::Error("a play event is not a JSON object");
    PlayEvent event;
    const auto kindWord = RecordJson::text(json, "kind");
    // A missing kind and an unknown word both end as none here and share one error.
    const auto kind = kindWord ? playEventKindFromRawValue(*kindWord) : std::nullopt;
    if (!kind) return platform::Error("a play event has no known kind");
    event.kind = *kind;
    auto from = RecordJson::text(json, "from");
    auto to = RecordJson::text(json, "to");
    const auto tokenText = RecordJson::text(json, "token");
    const auto token = tokenText ? Uuid::parse(*tokenText) : std::nullopt;
    // This test must come before the moves and dereferences below, which need all three values.
    if (!from || !to || !token) return platform::Error("a play event lacks its sender, addressee or token");
    event.from = std::move(*from);
    event.to = std::move(*to);
    event.token = *token;
    const auto x = requiredNumber(json, "x");
    const auto y = requiredNumber(json, "y");
    const auto force = requiredNumber(json, "force");
    const auto stroking = RecordJson::boolean(json, "stroking");
    if (!x || !y || !force || !stroking) return platform::Error("a play event lacks its position, force or stroke");
    event.x = static_cast<float>(*x);
    event.y = static_cast<float>(*y);
    event.force = static_cast<float>(*force);
    event.stroking = *stroking;

    // Each optional field has three outcomes: absent or null leaves it unset, a value of the right
    // type is stored, and anything else fails the read instead of being dropped.
    if (present(json, "interval")) {
        const auto interval = RecordJson::number(json, "interval");
        if (!interval) return platform::Error("a play event's interval is not a number");
        event.interval = *interval;
    }
    if (present(json, "mood")) {
        const auto word = RecordJson::text(json, "mood");
        const auto mood = word ? moodFromRawValue(*word) : std::nullopt;
        if (!mood) return platform::Error("a play event's mood is not one of the five");
        event.mood = *mood;
    }
    if (present(json, "touch")) {
        // The reader's result goes straight into the field, so an empty field after a present key
        // means the value had the wrong type.
        event.touch = RecordJson::text(json, "touch");
        if (!event.touch) return platform::Error("a play event's touch id is not text");
    }
    if (present(json, "touchN")) {
        // A float without a fraction is accepted: 3.0 is stored as 3, while 3.5 fails.
        event.touchN = RecordJson::integer(json, "touchN");
        if (!event.touchN) return platform::Error("a play event's touch count is not a whole number");
    }
    if (present(json, "reply")) {
        event.reply = RecordJson::text(json, "reply");
        if (!event.reply) return platform::Error("a play event's reply is not text");
    }
    if (present(json, "visitReason")) {
        const auto raw = RecordJson::integer(json, "visitReason");
        const auto reason = raw ? visitReasonFromRawValue(*raw) : std::nullopt;
        if (!reason) return platform::Error("a play event's visit reason is not 0, 1 or 2");
        event.visitReason = *reason;
    }
    if (present(json, "handwriting")) {
        const auto text = RecordJson::text(json, "handwriting");
        auto bytes = text ? platform::Base64::decode(*text) : std::nullopt;
        if (!bytes) return platform::Error("a play event's handwriting is not base64");
        // Only the base64 is checked here; whether the bytes form a note is decided in valid().
        event.handwriting = std::move(*bytes);
    }
    return event;
}

// Needs one of the declared kinds, as the value indexes the table directly.
std::string_view rawValue(PlayEvent::Kind kind) { return words[static_cast<std::size_t>(kind)]; }

// The match is exact, including case: "rub" is found at index 6 and becomes Kind::rub, while "Rub"
// gives none.
std::optional<PlayEvent::Kind> playEventKindFromRawValue(std::string_view word) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == word) return static_cast<PlayEvent::Kind>(i);
    }
    return std::nullopt;
}

} // namespace fernlow::circle
