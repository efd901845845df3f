/*
 * Checks how circle members and nudges are written to JSON and read back, in both date forms, and
 * which malformed records are refused. The member tests start from one sample, whose copies each
 * change what they need. Other tests cover what is computed from a member at a given moment:
 * whether it is offline, the presence shown and the local time in its zone.
 */
#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "unit/Platform/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

using nlohmann::json;

// Leaves flower and outfit unset, so it is also the case without optional fields. The time's
// fraction is exact in binary, which lets the tests compare it with ==.
CircleMember sample() {
    CircleMember m;
    m.id = "iris";
    m.name = "Iris 🌸";
    m.mood = CircleMember::Mood::missing;
    m.presence = CircleMember::Presence::away;
    m.timeZone = "Asia/Shanghai";
    m.updated = 1767139200.5;
    return m;
}

TEST(CircleMemberJson, RoundTripsWithAndWithoutTheOptionalFields) {
    CircleMember plain = sample();
    CircleMember dressed = sample();
    dressed.flower = 5;
    dressed.outfit = scene::SheepLook(scene::SheepLook::Wool::mist, scene::FlowerKind::clover, true, 0xABCDEF);
    for (const CircleMember& m : {plain, dressed}) {
        for (DateForm form : {DateForm::secondsSince1970, DateForm::secondsSinceReferenceDate}) {
            // Goes through dump and parse, so the value has to survive as text and not just as a
            // json object.
            const auto back = CircleMember::fromJson(json::parse(m.toJson(form).dump()), form);
            ASSERT_TRUE(back.ok()) << back.error().message;
            EXPECT_EQ(back.value(), m);
        }
    }
    // Absent optionals are left out of the object altogether, not written as null, though the
    // reader accepts null as well.
    const json written = plain.toJson();
    EXPECT_FALSE(written.contains("flower"));
    EXPECT_FALSE(written.contains("outfit"));
    EXPECT_EQ(written.at("mood"), "missing");
    EXPECT_EQ(written.at("presence"), "away");
    EXPECT_EQ(written.at("updated"), 1767139200.5);
    // The two forms differ by a fixed 978307200 s, so the date is written as 788832000.5 here.
    // Reading with the other form would shift it by that much without an error.
    EXPECT_EQ(plain.toJson(DateForm::secondsSinceReferenceDate).at("updated"), 1767139200.5 - 978307200);
}

TEST(CircleMemberJson, ReadingRules) {
    const json good = sample().toJson();
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        bool decodes;
    };
    // Each case edits its own copy of a good record, so a refusal can only come from that one
    // change. An optional field may be absent or null, but a value of the wrong type in it refuses
    // the whole member.
    const Case cases[] = {
        {"unknown keys are ignored", [](json& j) { j["colour"] = "red"; }, true},
        {"null optionals read as none", [](json& j) { j["flower"] = nullptr; j["outfit"] = nullptr; }, true},
        {"a flower outside the kinds stays", [](json& j) { j["flower"] = 9; }, true},
        {"a mood outside the five", [](json& j) { j["mood"] = "grumpy"; }, false},
        {"a presence outside the three", [](json& j) { j["presence"] = "online"; }, false},
        {"a missing name", [](json& j) { j.erase("name"); }, false},
        {"a missing time zone", [](json& j) { j.erase("timeZone"); }, false},
        {"a date as text", [](json& j) { j["updated"] = "2026-01-01"; }, false},
        {"a flower as text", [](json& j) { j["flower"] = "3"; }, false},
        {"a flower with a fraction", [](json& j) { j["flower"] = 2.5; }, false},
        {"an outfit that is no look", [](json& j) { j["outfit"] = json{{"wool", 1}}; }, false},
        {"an id that is a number", [](json& j) { j["id"] = 4; }, false},
        // Both readers take null as absent: the member is not dropped for its outfit's null flower.
        {"an outfit whose flower is null",
         [](json& j) { j["outfit"] = json{{"wool", 1}, {"scarf", true}, {"flower", nullptr}}; }, true},
    };
    for (const Case& c : cases) {
        json j = good;
        c.change(j);
        EXPECT_EQ(CircleMember::fromJson(j).ok(), c.decodes) << c.what;
    }
    json odd = good;
    // The number is kept as read, neither clamped nor dropped; finding a flower to show in its
    // place is left to CircleSnapshot::flower.
    odd["flower"] = 9;
    EXPECT_EQ(CircleMember::fromJson(odd).value().flower, 9);
    json bare = good;
    // The null flower leaves the outfit itself in place, just without a flower.
    bare["outfit"] = json{{"wool", 1}, {"scarf", true}, {"flower", nullptr}};
    const auto read = CircleMember::fromJson(bare);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read.value().outfit);
    EXPECT_FALSE(read.value().outfit->flower);
}

TEST(CircleMember, GoesOfflineAfter1500Seconds) {
    const CircleMember m = sample();
    // The limit itself still counts as present: at 1500 s the member's own "away" is shown, at
    // 1501 s "asleep" replaces it.
    EXPECT_FALSE(m.isOffline(m.updated + 1500));
    EXPECT_EQ(m.presenceAt(m.updated + 1500), CircleMember::Presence::away);
    EXPECT_TRUE(m.isOffline(m.updated + 1501));
    EXPECT_EQ(m.presenceAt(m.updated + 1501), CircleMember::Presence::asleep);
}

TEST(CircleMember, LocalTimeInTheMembersZone) {
    // Fixes this machine's zone to UTC, so the fallback for bad names below gives 05:07 wherever
    // the test runs.
    platform::testing::ScopedEnvironment tz("TZ", "UTC");
    CircleMember m = sample();
    const double at = 1767139200 + 3600 * 5 + 60 * 7 + 30; // 2025-12-31 05:07:30 UTC
    // Shanghai is 8 hours ahead of 05:07 UTC, and the 30 seconds are cut off. Berlin is 1 hour
    // ahead in December and 2 in July, so the offset must be looked up for the given date.
    EXPECT_EQ(m.localTime(at), "13:07");
    m.timeZone = "Europe/Berlin";
    EXPECT_EQ(m.localTime(at), "06:07");
    EXPECT_EQ(m.localTime(at - 86400 * 180), "07:07"); // early July: summer time
    m.timeZone = "UTC";
    EXPECT_EQ(m.localTime(at), "05:07");
    // Names that are no zone, or reach outside the zone folder, fall back to this machine's zone.
    for (const char* bad : {"Nowhere/City", "../../../../etc/passwd", "/etc/localtime", ""}) {
        m.timeZone = bad;
        EXPECT_EQ(m.localTime(at), "05:07") << bad;
    }
}

TEST(CircleMemberWords, RawValuesAndTitles) {
    for (auto mood : CircleMember::allMoods) EXPECT_EQ(moodFromRawValue(rawValue(mood)), mood);
    for (auto p : CircleMember::allPresences) EXPECT_EQ(presenceFromRawValue(rawValue(p)), p);
    // Raw values match by exact case, and an unknown word gives no value instead of a default.
    EXPECT_EQ(moodFromRawValue("Calm"), std::nullopt);
    EXPECT_EQ(wool(CircleMember::Mood::busy), (scene::float3{0.80f, 0.94f, 1}));
    EXPECT_FALSE(title(CircleMember::Presence::active).empty());
}

TEST(CircleNudgeJson, RoundTripsAndNeedsEveryKey) {
    const CircleNudge nudge{"n1", "daisy", "iris", 1767139200.25};
    EXPECT_EQ(CircleNudge::fromJson(nudge.toJson()).value(), nudge);
    // Writer and reader have to be given the same form, as nothing in the record tells which one
    // was used.
    EXPECT_EQ(CircleNudge::fromJson(nudge.toJson(DateForm::secondsSinceReferenceDate),
                                    DateForm::secondsSinceReferenceDate)
                  .value(),
              nudge);
    // One key is removed at a time from a fresh copy, which shows that each is required by itself.
    for (const char* key : {"id", "from", "to", "at"}) {
        json j = nudge.toJson();
        j.erase(key);
        EXPECT_FALSE(CircleNudge::fromJson(j).ok()) << key;
    }
    EXPECT_EQ(CircleNudge::lifetime, 86400);
    EXPECT_EQ(CircleNudge::playable, 120);
}

} // namespace
} // namespace fernlow::circle
