/*
 * Writes and reads member records as JSON and derives from them what is shown of a member:
 * presence, local time, titles and wool tint. The words of rawValue() serve both directions, since
 * the readers look for the value whose word matches. Presence and local time are worked out for
 * the moment the caller passes in, and the record itself stays unchanged.
 */
#include "Records/CircleMember.h"

#include "Records/TimeZone.h"
#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fernlow::circle {

// A new mood or presence fails to build here until the lists that read stored words hold it.
static_assert(platform::listsEvery(CircleMember::allMoods, [](CircleMember::Mood mood) {
    switch (mood) {
    case CircleMember::Mood::calm:
    case CircleMember::Mood::happy:
    case CircleMember::Mood::missing:
    case CircleMember::Mood::tired:
    case CircleMember::Mood::busy: return true;
    }
    return false;
}));
static_assert(platform::listsEvery(CircleMember::allPresences, [](CircleMember::Presence presence) {
    switch (presence) {
    case CircleMember::Presence::active:
    case CircleMember::Presence::away:
    case CircleMember::Presence::asleep: return true;
    }
    return false;
}));

using scene::L;

// Exactly 1500 seconds is not yet offline. A record dated after the asked moment gives a negative
// age and counts as online.
bool CircleMember::isOffline(double at) const { return at - updated > offlineAfter; }

CircleMember::Presence CircleMember::presenceAt(double at) const {
    return isOffline(at) ? Presence::asleep : presence;
}

std::string CircleMember::localTime(double at) const {
    // An identifier that names no zone is not an error here; the time is then this machine's.
    const std::optional<TimeZone> named = TimeZone::named(timeZone);
    const TimeZone zone = named ? *named : TimeZone::current();
    const double local = std::floor(at) + zone.offset(at);
    // Taking off whole days rounded down keeps the result from 0 to 86399 even for a negative
    // local time. At 0 with an offset of -18000, the floor gives -1 day, so -18000 + 86400 =
    // 68400, which reads as 19:00.
    const auto secondOfDay = static_cast<long long>(local - std::floor(local / 86400) * 86400);
    const int hours = static_cast<int>(secondOfDay / 3600);
    const int minutes = static_cast<int>((secondOfDay % 3600) / 60);
    // Hours are at most 23 and minutes at most 59, so two digits each are enough and the leading
    // zero comes by itself.
    return std::string{static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                       static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
}

nlohmann::json CircleMember::toJson(DateForm form) const {
    nlohmann::json out = {
        {"id", id},
        {"name", name},
        {"mood", rawValue(mood)},
        {"presence", rawValue(presence)},
        {"timeZone", timeZone},
        {"updated", RecordJson::dateValue(updated, form)},
    };
    if (flower) out["flower"] = *flower;
    if (outfit) out["outfit"] = outfit->toJson();
    return out;
}

// Reads the required fields first and refuses the record at the first one that is missing or
// unknown, so a caller gets a whole member or an error. The optional fields follow.
platform::Result<CircleMember> CircleMember::fromJson(const nlohmann::json& json, DateForm form) {
    if (!json.is_object()) return platform::Error("a member record is not a JSON object");
    CircleMember member;
    auto id = RecordJson::text(json, "id");
    auto name = RecordJson::text(json, "name");
    auto timeZone = RecordJson::text(json, "timeZone");
    if (!id || !name || !timeZone) return platform::Error("a member record lacks its id, name or time zone");
    const auto moodWord = RecordJson::text(json, "mood");
    // A word that this build does not know ends up like a missing one and refuses the whole
    // record; no default mood is put in its place.
    const auto mood = moodWord ? moodFromRawValue(*moodWord) : std::nullopt;
    if (!mood) return platform::Error("a member record has no known mood");
    const auto presenceWord = RecordJson::text(json, "presence");
    const auto presence = presenceWord ? presenceFromRawValue(*presenceWord) : std::nullopt;
    if (!presence) return platform::Error("a member record has no known presence");
    const auto updated = RecordJson::date(json, "updated", form);
    if (!updated) return platform::Error("a member record has no date of update");

    member.id = std::move(*id);
    member.name = std::move(*name);
    member.timeZone = std::move(*timeZone);
    member.mood = *mood;
    member.presence = *presence;
    member.updated = *updated;
    // Leaving the flower out is fine, but a value that is there and cannot be read refuses the
    // record. Whether the number names a flower is not checked here.
    if (!RecordJson::absent(json, "flower")) {
        member.flower = RecordJson::integer(json, "flower");
        if (!member.flower) return platform::Error("a member record's flower is not a whole number");
    }
    if (!RecordJson::absent(json, "outfit")) {
        auto outfit = scene::SheepLook::fromJson(json.at("outfit"));
        // The look's own message is appended, so the error tells what was wrong inside the outfit.
        if (!outfit) return platform::Error("a member record's outfit: " + outfit.error().message);
        member.outfit = std::move(outfit).value();
    }
    return member;
}

// These words are what the JSON records carry. Renaming one makes fromJson() refuse records that
// hold the old word.
std::string_view rawValue(CircleMember::Mood mood) {
    switch (mood) {
    case CircleMember::Mood::calm: return "calm";
    case CircleMember::Mood::happy: return "happy";
    case CircleMember::Mood::missing: return "missing";
    case CircleMember::Mood::tired: return "tired";
    case CircleMember::Mood::busy: return "busy";
    }
    // Reached only by a value outside the enumeration; the cases above return for each named mood.
    return "calm";
}

std::string_view rawValue(CircleMember::Presence presence) {
    switch (presence) {
    case CircleMember::Presence::active: return "active";
    case CircleMember::Presence::away: return "away";
    case CircleMember::Presence::asleep: return "asleep";
    }
    return "active";
}

std::optional<CircleMember::Mood> moodFromRawValue(std::string_view word) {
    // Goes through the list rather than a second table of words, so writing and reading cannot
    // drift apart. The match is exact, including case: "Calm" finds nothing.
    for (auto mood : CircleMember::allMoods) {
        if (rawValue(mood) == word) return mood;
    }
    return std::nullopt;
}

std::optional<CircleMember::Presence> presenceFromRawValue(std::string_view word) {
    for (auto presence : CircleMember::allPresences) {
        if (rawValue(presence) == word) return presence;
    }
    return std::nullopt;
}

// These are texts for display in Chinese and English; unlike the words of rawValue() they are
// never read back.
std::string title(CircleMember::Mood mood) {
    switch (mood) {
    case CircleMember::Mood::calm: return L("平常", "Calm");
    case CircleMember::Mood::happy: return L("开心", "Happy");
    case CircleMember::Mood::missing: return L("想你", "Missing You");
    case CircleMember::Mood::tired: return L("累了", "Tired");
    case CircleMember::Mood::busy: return L("在忙", "Busy");
    }
    return L("平常", "Calm");
}

std::string title(CircleMember::Presence presence) {
    switch (presence) {
    case CircleMember::Presence::active: return L("在电脑前", "At the computer");
    case CircleMember::Presence::away: return L("走开了", "Away");
    case CircleMember::Presence::asleep: return L("睡了", "Asleep");
    }
    return L("在电脑前", "At the computer");
}

// Components run from 0 to 1, and calm gives plain white. The other moods keep at least one
// component at 1 and lower the rest, so the tints stay pale.
scene::float3 wool(CircleMember::Mood mood) {
    switch (mood) {
    case CircleMember::Mood::calm: return {1, 1, 1};
    case CircleMember::Mood::happy: return {1, 0.93f, 0.74f};
    case CircleMember::Mood::missing: return {1, 0.80f, 0.86f};
    case CircleMember::Mood::tired: return {0.86f, 0.86f, 1};
    case CircleMember::Mood::busy: return {0.80f, 0.94f, 1};
    }
    return {1, 1, 1};
}

} // namespace fernlow::circle
