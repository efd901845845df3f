/*
 * Translates play events to and from JSON and decides which events are acceptable. toJson and
 * fromJson mirror each other key by key, and optional fields that are unset are left out. fromJson
 * checks types, known names and the token's form, while valid checks ranges, lengths and the rules
 * between fields, so an event read from JSON needs both. Handwriting travels as base64 text, and
 * valid passes the raw bytes to noteBytesValid.
 */
#include "Circle/Wire/PlayEventWire.h"

#include "Platform/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fernlow::circle {

namespace {

using platform::Error;

// An absent text passes but a present, empty one fails. The limit counts bytes, not characters.
bool withinBytes(const std::optional<std::string>& text, std::size_t most) {
    return !text || (!text->empty() && text->size() <= most);
}

// NaN fails every comparison, so it fails here too.
bool within(double value, double low, double high) { return value >= low && value <= high; }

} // namespace

bool PlayEventWire::noteBytesValid(std::span<const std::uint8_t> bytes) {
    // The layout is a leading 1, then for each stroke a count byte and two bytes per point. One
    // stroke of one point gives the least size, 1 + 1 + 2 = 4; 40 strokes with 240 points give the
    // greatest, 1 + 40 + 480 = 521.
    if (bytes.size() < 4 || bytes.size() > 521 || bytes[0] != 1) return false;
    std::size_t position = 1;
    std::size_t strokes = 0;
    std::size_t points = 0;
    while (true) {
        // In range on each pass: the size is at least 4 at the start, and the loop returns once
        // position reaches the end.
        const std::size_t count = bytes[position];
        // Tested before the stroke is counted, so 40 strokes pass and any byte after them fails.
        if (strokes == 40 || count == 0) return false;
        points += count;
        if (points > 240) return false;
        // Position is below the size here, so the subtraction cannot wrap. With the bytes 1, 2 and
        // four more, 6 - 1 - 1 = 4 covers 2 * 2, and position moves to 6, the end.
        if (bytes.size() - position - 1 < 2 * count) return false;
        position += 1 + 2 * count;
        ++strokes;
        if (position == bytes.size()) return true;
    }
}

bool PlayEventWire::valid(const PlayEvent& event) {
    using Kind = PlayEvent::Kind;
    if (event.handwriting) {
        if (event.kind != Kind::lick || event.visitReason != VisitReason::hello) return false;
        if (!noteBytesValid(*event.handwriting)) return false;
    }
    // Comparing the two booleans works both ways: a lick without a reason fails, and so does a
    // reason on another kind.
    if (event.visitReason.has_value() != (event.kind == Kind::lick)) return false;
    // An empty addressee gets past this line; the last two returns refuse it, since a broadcast
    // must name its own non-empty sender.
    if (event.from.empty() || event.from.size() > maxIdBytes || event.to.size() > maxIdBytes) return false;
    if (!within(event.x, -1, 1) || !within(event.y, -1, 1) || !within(event.force, 0, 1)) return false;
    if (event.interval && !within(*event.interval, 0, maxInterval)) return false;
    if (!withinBytes(event.touch, maxTouchBytes) || !withinBytes(event.reply, maxTouchBytes)) return false;
    if (event.touchN && (*event.touchN < 1 || *event.touchN > maxTouchCount)) return false;
    if (PlayEvent::isBroadcast(event.kind)) return event.to == event.from;
    return !event.to.empty() && event.to != event.from;
}

nlohmann::json PlayEventWire::toJson(const PlayEvent& event) {
    nlohmann::json json = nlohmann::json::object();
    json["kind"] = std::string(rawValue(event.kind));
    json["from"] = event.from;
    json["to"] = event.to;
    json["token"] = event.token.text();
    // Widening a float to double is exact, so fromJson narrows it back to the same float.
    json["x"] = static_cast<double>(event.x);
    json["y"] = static_cast<double>(event.y);
    json["force"] = static_cast<double>(event.force);
    json["stroking"] = event.stroking;
    if (event.interval) json["interval"] = *event.interval;
    if (event.mood) json["mood"] = std::string(rawValue(*event.mood));
    if (event.touch) json["touch"] = *event.touch;
    if (event.touchN) json["touchN"] = *event.touchN;
    if (event.reply) json["reply"] = *event.reply;
    if (event.visitReason) json["visitReason"] = rawValue(*event.visitReason);
    if (event.handwriting) json["handwriting"] = platform::Base64::encode(*event.handwriting);
    return json;
}

platform::Result<PlayEvent> PlayEventWire::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return Error("A play event is not an object");
    // Gives a pointer into json rather than a copy; null covers both a missing key and a value of
    // another type.
    auto text = [&](const char* key) -> const nlohmann::json* {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? &*it : nullptr;
    };
    auto number = [&](const char* key) -> std::optional<double> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    };
    // An explicit null counts as absent, so it leaves an optional field unset instead of failing
    // the type check.
    auto present = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && !it->is_null();
    };

    PlayEvent event;
    const auto* kind = text("kind");
    const auto parsedKind = kind ? playEventKindFromRawValue(kind->get<std::string>()) : std::nullopt;
    if (!parsedKind) return Error("A play event has no known kind");
    event.kind = *parsedKind;

    const auto* from = text("from");
    const auto* to = text("to");
    const auto* token = text("token");
    if (!from || !to || !token) return Error("A play event lacks its sender, addressee or token");
    event.from = from->get<std::string>();
    event.to = to->get<std::string>();
    const auto parsedToken = Uuid::parse(token->get<std::string>());
    if (!parsedToken) return Error("A play event's token is not a UUID");
    event.token = *parsedToken;

    const auto x = number("x");
    const auto y = number("y");
    const auto force = number("force");
    const auto stroking = json.find("stroking");
    if (!x || !y || !force) return Error("A play event lacks its position or force");
    if (stroking == json.end() || !stroking->is_boolean()) return Error("A play event lacks its stroking flag");
    event.x = static_cast<float>(*x);
    event.y = static_cast<float>(*y);
    event.force = static_cast<float>(*force);
    event.stroking = stroking->get<bool>();

    if (present("interval")) {
        const auto interval = number("interval");
        if (!interval) return Error("A play event's interval is not a number");
        event.interval = *interval;
    }
    if (present("mood")) {
        const auto* mood = text("mood");
        const auto parsed = mood ? moodFromRawValue(mood->get<std::string>()) : std::nullopt;
        if (!parsed) return Error("A play event's mood is not a known mood");
        event.mood = *parsed;
    }
    for (auto [key, field] : {std::pair{"touch", &event.touch}, std::pair{"reply", &event.reply}}) {
        if (!present(key)) continue;
        const auto* value = text(key);
        if (!value) return Error(std::string("A play event's ") + key + " is not a text");
        *field = value->get<std::string>();
    }
    if (present("touchN")) {
        const auto& value = json.at("touchN");
        // A larger unsigned value would wrap when read as signed: 9223372036854775808 would turn
        // negative. A number written as 3.0 is a float and is refused too.
        if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)) {
            return Error("A play event's touch count is not an integer");
        }
        event.touchN = value.get<std::int64_t>();
    }
    if (present("visitReason")) {
        const auto& value = json.at("visitReason");
        // Large unsigned values are refused before the conversion, which would turn
        // 18446744073709551615 into -1.
        const auto reason =
            value.is_number_integer() && !(value.is_number_unsigned() && value.get<std::uint64_t>() > 2)
                ? visitReasonFromRawValue(value.get<std::int64_t>())
                : std::nullopt;
        if (!reason) return Error("A play event's visit reason is not 0, 1 or 2");
        event.visitReason = *reason;
    }
    if (present("handwriting")) {
        const auto* value = text("handwriting");
        // Empty text decodes to no bytes and passes here; noteBytesValid then refuses it as
        // shorter than 4 bytes.
        auto bytes = value ? platform::Base64::decode(value->get<std::string>()) : std::nullopt;
        if (!bytes) return Error("A play event's handwriting is not base64");
        event.handwriting = std::move(*bytes);
    }
    return event;
}

} // namespace fernlow::circle
