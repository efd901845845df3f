/*
 * Checks the record of the last days, from counting events to its stored JSON text. Each test
 * builds a CompanionDays over an in-memory store at a chosen time, so a second object on the same
 * store shows what was really saved. The calendar is fixed to UTC, which keeps day boundaries at
 * whole multiples of 86400 seconds.
 */
#include "Scene/CompanionDays.h"

#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::scene {
namespace {

constexpr double day = 86400;
constexpr double dec31 = 1767139200; // 2025-12-31 00:00 UTC
const circle::Calendar utc{circle::TimeZone::utc()};

// A missing record and an empty one both read as an empty text.
std::string stored(const platform::MemoryDefaults& store) {
    const auto data = store.data(CompanionDays::storageKey);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

TEST(CompanionDays, StartWritesTheNormalisedRecord) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31 + 3600);
    ASSERT_EQ(days.days().size(), 1u);
    // An hour into the day still gives the day's midnight as its id.
    EXPECT_EQ(days.days()[0].id, dec31);
    // The stored id counts from 2001-01-01 rather than 1970: 1767139200 - 978307200 = 788832000.
    EXPECT_EQ(stored(store),
              R"([{"id":788832000.0,"active":0.0,"clicks":0,"actions":0,"shared":{},"seen":{}}])");
}

TEST(CompanionDays, EventsCountOnTheDayOfTheDateAndSaveAtOnce) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    days.event(false, dec31 + 10);
    days.event(true, dec31 + day + 10);
    ASSERT_EQ(days.days().size(), 2u);
    EXPECT_EQ(days.days()[0].clicks, 1);
    EXPECT_EQ(days.days()[1].actions, 1);
    EXPECT_EQ(days.days()[1].id, dec31 + day);

    // Opened later on the same day, so loading adds no third day and the two lists can be compared
    // whole.
    const CompanionDays again(store, utc, dec31 + day + 20);
    EXPECT_EQ(again.days(), days.days());
}

TEST(CompanionDays, KeepsSevenDaysAndFollowsTheClockBack) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    // Together with the first day this makes ten, 0 to 9; the newest seven are 3 to 9.
    for (int i = 1; i < 10; ++i) days.event(false, dec31 + i * day);
    EXPECT_EQ(days.days().size(), 7u);
    EXPECT_EQ(days.days().front().id, dec31 + 3 * day);

    days.event(false, dec31 + 20 * day); // eight or more days on: only the new day stays
    ASSERT_EQ(days.days().size(), 1u);
    EXPECT_EQ(days.days()[0].id, dec31 + 20 * day);

    for (int i = 21; i < 24; ++i) days.event(false, dec31 + i * day);
    // Days 20 to 23 are held by now; going back to 21 drops 22 and 23 and leaves 20 and 21.
    days.event(true, dec31 + 21 * day + 5); // the clock set back two days
    ASSERT_EQ(days.days().size(), 2u);
    EXPECT_EQ(days.days().back().id, dec31 + 21 * day);
    EXPECT_EQ(days.days().back().actions, 1);
}

TEST(CompanionDays, StoredFormRoundTripsAndAnyFaultEmptiesIt) {
    CompanionDays::Day d;
    d.id = dec31;
    d.active = 12.5;
    d.clicks = 3;
    d.actions = 4;
    d.shared = {{"friend-a", 60.25}};
    d.seen = {{"friend-a", dec31 + 7}};
    const auto text = CompanionDays::encode({d});
    ASSERT_TRUE(text);
    EXPECT_EQ(CompanionDays::decode(*text), (std::vector<CompanionDays::Day>{d}));

    const auto good = nlohmann::json::parse(*text);
    // Each field is taken out in turn from a fresh copy, so a failure points to that one key.
    for (const char* key : {"id", "active", "clicks", "actions", "shared", "seen"}) {
        auto broken = good;
        broken[0].erase(key);
        EXPECT_FALSE(CompanionDays::decode(broken.dump())) << key;
    }
    auto wrong = good;
    wrong[0]["shared"]["friend-a"] = "long";
    EXPECT_FALSE(CompanionDays::decode(wrong.dump()));
    EXPECT_FALSE(CompanionDays::decode("[{"));

    platform::MemoryDefaults store;
    auto lacking = good;
    lacking[0].erase("seen");
    const std::string bad = lacking.dump();
    store.set(CompanionDays::storageKey, platform::DefaultsValue(platform::Data(bad.begin(), bad.end())));
    // The record is for the same day as the clock, so the id alone would not show whether it was
    // refused; clicks does, being 0 and not the stored 3.
    const CompanionDays loaded(store, utc, dec31);
    ASSERT_EQ(loaded.days().size(), 1u);
    EXPECT_EQ(loaded.days()[0].clicks, 0);
}

TEST(CompanionDays, NumbersThatCannotBeWrittenKeepTheRecordUnsaved) {
    CompanionDays::Day d;
    // JSON has no way to write NaN, and encode answers with nothing instead of a damaged text.
    d.active = std::nan("");
    EXPECT_FALSE(CompanionDays::encode({d}));
}

} // namespace
} // namespace fernlow::scene
