/*
 * Checks how per-day usage records are kept: events and presence samples go into the record of
 * their date, old days drop out, and the list is written to a key-value store as JSON. Each test
 * builds its own in-memory store and passes in the wall date and, for samples, the uptime, so no
 * real clock is read. A second object built over the same store stands for a restart and shows
 * what was really saved. Samples work in pairs: one opens an interval, the next closes and credits
 * it, so the order of update calls matters.
 */
#include "Scene/Settings/CompanionDays.h"

#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::scene {
namespace {

// Date sums below add whole multiples of this, which is exact because the calendar is UTC and has
// no 23 or 25 hour days.
constexpr double day = 86400;
constexpr double dec31 = 1767139200; // 2025-12-31 00:00 UTC
// Fixing the zone keeps midnight on multiples of 86400 whatever the machine's own zone; dec31 is
// 20453 × 86400.
const circle::Calendar utc{circle::TimeZone::utc()};

// An absent key reads as an empty text, so a test that compares stored forms fails plainly instead
// of dereferencing an empty optional.
std::string stored(const platform::MemoryDefaults& store) {
    const auto data = store.data(CompanionDays::storageKey);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// Construction alone opens today's record and saves it. The start at 01:00 is cut back to midnight
// for the id.
TEST(CompanionDays, StartWritesTheNormalisedRecord) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31 + 3600);
    ASSERT_EQ(days.days().size(), 1u);
    EXPECT_EQ(days.days()[0].id, dec31);
    // The id is written in seconds since 2001-01-01 UTC, not since 1970: 1767139200 - 978307200 =
    // 788832000. The exact text pins field order and number form, since data already stored must
    // stay readable.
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

    // Restarting on the day of the last event opens no further day, so the two lists can be
    // compared whole. Equality also proves that both events were saved without an explicit save
    // call.
    const CompanionDays again(store, utc, dec31 + day + 20);
    EXPECT_EQ(again.days(), days.days());
}

TEST(CompanionDays, KeepsSevenDaysAndFollowsTheClockBack) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    // Days 0 to 9 are opened in turn, and the oldest goes whenever an eighth would stand, which
    // leaves days 3 to 9.
    for (int i = 1; i < 10; ++i) days.event(false, dec31 + i * day);
    EXPECT_EQ(days.days().size(), 7u);
    EXPECT_EQ(days.days().front().id, dec31 + 3 * day);

    days.event(false, dec31 + 20 * day); // eight or more days on: only the new day stays
    ASSERT_EQ(days.days().size(), 1u);
    EXPECT_EQ(days.days()[0].id, dec31 + 20 * day);

    for (int i = 21; i < 24; ++i) days.event(false, dec31 + i * day);
    days.event(true, dec31 + 21 * day + 5); // the clock set back two days
    // Days 22 and 23 now lie in the future and are dropped; day 20 and the reopened day 21 remain,
    // keeping the list in date order with the current day last.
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
    // Every field is required: a record that lacks one is refused as a whole, not filled in with
    // defaults.
    for (const char* key : {"id", "active", "clicks", "actions", "shared", "seen"}) {
        auto broken = good;
        broken[0].erase(key);
        EXPECT_FALSE(CompanionDays::decode(broken.dump())) << key;
    }
    auto wrong = good;
    // A wrong type deep inside a nested map also fails the whole decode, as does text that is not
    // complete JSON.
    wrong[0]["shared"]["friend-a"] = "long";
    EXPECT_FALSE(CompanionDays::decode(wrong.dump()));
    EXPECT_FALSE(CompanionDays::decode("[{"));

    platform::MemoryDefaults store;
    auto lacking = good;
    lacking[0].erase("seen");
    const std::string bad = lacking.dump();
    store.set(CompanionDays::storageKey, platform::DefaultsValue(platform::Data(bad.begin(), bad.end())));
    // The stored day has the same date as the start and 3 clicks, so reading 0 clicks shows that
    // the faulty record was discarded and a fresh day opened.
    const CompanionDays loaded(store, utc, dec31);
    ASSERT_EQ(loaded.days().size(), 1u);
    EXPECT_EQ(loaded.days()[0].clicks, 0);
}

TEST(CompanionDays, NumbersThatCannotBeWrittenKeepTheRecordUnsaved) {
    CompanionDays::Day d;
    // JSON has no form for NaN, so encode returns nothing rather than text that decode would later
    // refuse.
    d.active = std::nan("");
    EXPECT_FALSE(CompanionDays::encode({d}));
}

TEST(CompanionDays, SamplesCreditTheStateThatOpenedThemAndSplitAtMidnight) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31 + day - 5);
    const std::set<std::string> two{"ann", "bo"};
    // The first sample only sets the reference; the next, 4 s later across midnight, splits 1 s and 3 s.
    days.update(true, two, dec31 + day - 1, 100);
    // This closing sample is inactive with nobody online, yet the 4 s count as active and shared,
    // because the sample at uptime 100 that opened them was. Midnight falls 1 s in, giving 1 s to
    // the old day and 3 s to the new.
    days.update(false, {}, dec31 + day + 3, 104);
    ASSERT_EQ(days.days().size(), 2u);
    EXPECT_DOUBLE_EQ(days.days()[0].active, 1);
    EXPECT_DOUBLE_EQ(days.days()[1].active, 3);
    EXPECT_DOUBLE_EQ(days.days()[1].shared.at("bo"), 3);
    EXPECT_EQ(days.days()[0].seen.at("ann"), dec31 + day - 1);

    // Opened inactive with nobody online: nothing is counted.
    days.update(true, {"ann"}, dec31 + day + 5, 106);
    EXPECT_DOUBLE_EQ(days.days()[1].active, 3);
    EXPECT_DOUBLE_EQ(days.days()[1].shared.at("ann"), 3);
    // The interval from 106 to 108 was opened active with ann, so both totals rise from 3 to 5
    // although this sample reports inactive.
    days.update(false, {"ann"}, dec31 + day + 7, 108);
    EXPECT_DOUBLE_EQ(days.days()[1].active, 5);
    EXPECT_DOUBLE_EQ(days.days()[1].shared.at("ann"), 5);
    // Opened inactive with a friend online: only the friend's time grows.
    days.update(false, {"ann"}, dec31 + day + 9, 110);
    EXPECT_DOUBLE_EQ(days.days()[1].active, 5);
    EXPECT_DOUBLE_EQ(days.days()[1].shared.at("ann"), 7);
    EXPECT_DOUBLE_EQ(days.days()[1].shared.at("bo"), 3);
    EXPECT_EQ(days.lastSeen("ann"), dec31 + day + 9);
    // The friend bo was last sampled before midnight, so the answer has to come from the previous
    // day's record, not just today's.
    EXPECT_EQ(days.lastSeen("bo"), dec31 + day - 1);
    EXPECT_FALSE(days.lastSeen("cy"));
}

// Time counts only when both clocks moved forward by a similar, small amount. A rejected interval
// still moves the reference, or every later sample would be measured from the stale one and
// rejected too.
TEST(CompanionDays, GapsSleepAndAClockSetBackCountNothingButBecomeTheNewReference) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    days.update(true, {}, dec31 + 100, 50);
    days.update(true, {}, dec31 + 112, 62); // a 12 s gap
    EXPECT_DOUBLE_EQ(days.days().back().active, 0);
    // One second after the gap is credited in full, which shows that the rejected sample at uptime
    // 62 became the new reference.
    days.update(true, {}, dec31 + 113, 63);
    EXPECT_DOUBLE_EQ(days.days().back().active, 1);
    days.update(true, {}, dec31 + 113 + 3 * 3600, 64); // asleep: the wall clock ran on, the uptime did not
    EXPECT_DOUBLE_EQ(days.days().back().active, 1);
    days.update(true, {}, dec31 + 50, 65); // the clock was set back
    EXPECT_DOUBLE_EQ(days.days().back().active, 1);
}

TEST(CompanionDays, SavesOnChangesAndOtherwiseAtMostEveryThirtySeconds) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    days.update(true, {}, dec31 + 10, 10);
    const std::string first = stored(store);
    days.update(true, {}, dec31 + 11, 11);
    EXPECT_EQ(stored(store), first) << "within the interval";
    days.update(true, {"ann"}, dec31 + 12, 12);
    EXPECT_NE(stored(store), first) << "a friend who comes online is written at once";
    const std::string second = stored(store);
    // The last write was at uptime 12, so up to 39 at most 27 s have passed and the growing totals
    // stay in memory. The sample at 42 reaches the full 30 s and writes.
    for (double t = 13; t < 40; ++t) days.update(true, {"ann"}, dec31 + t, t);
    EXPECT_EQ(stored(store), second);
    days.update(true, {"ann"}, dec31 + 42, 42);
    EXPECT_NE(stored(store), second);
}

TEST(CompanionDays, TheWeekHasSevenDaysAndForgettingAFriendRemovesThemEverywhere) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    // The week is filled out to seven entries ending on the given date, although one day is
    // recorded; the oldest comes first, here dec31 - 6 days at index 0.
    auto empty = days.week(dec31 + 3600);
    ASSERT_EQ(empty.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(empty[i].id, dec31 - (6 - i) * day);

    days.update(true, {"ann", "bo"}, dec31 + 10, 10);
    days.update(true, {"ann", "bo"}, dec31 + 12, 12);
    auto week = days.week(dec31 + 2 * day);
    // With the week ending two days after dec31, dec31 itself sits at index 6 - 2 = 4.
    EXPECT_DOUBLE_EQ(week[4].shared.at("ann"), 2);
    EXPECT_EQ(week[6].id, dec31 + 2 * day);

    days.forget({"ann"});
    EXPECT_FALSE(days.lastSeen("ann"));
    EXPECT_FALSE(days.days().back().shared.contains("ann"));
    // Reading through a new object shows that forgetting is saved at once, so the friend does not
    // return after a restart.
    const CompanionDays again(store, utc, dec31 + 20);
    EXPECT_FALSE(again.lastSeen("ann"));
    EXPECT_TRUE(again.lastSeen("bo"));
    // Eight days later only the new day is left.
    days.event(false, dec31 + 8 * day);
    EXPECT_EQ(days.days().size(), 1u);
}

} // namespace
} // namespace fernlow::scene

namespace fernlow::scene {
namespace {

// The clocks are the test's: each sample gives the wall date and the uptime.
TEST(CompanionDaysClockJumps, AClockSetAwayHoldsTheDaysItWouldDropUntilTheDateIsConfirmed) {
    struct Jump {
        const char* name;
        double to; // the wall date after the jump
    };
    // The two jumps threaten different days: a year ahead would push all four out of the seven-day
    // window, and a day back would drop day 3 as lying in the future.
    for (const Jump jump : {Jump{"a year ahead and back", dec31 + 365 * day + 40},
                            Jump{"a day back", dec31 + 3 * day - day + 40}}) {
        SCOPED_TRACE(jump.name);
        platform::MemoryDefaults store;
        CompanionDays days(store, utc, dec31);
        for (int i = 0; i < 4; ++i) days.event(false, dec31 + i * day + 30);
        const auto week = days.days();
        ASSERT_EQ(week.size(), 4u);

        days.update(true, {}, dec31 + 3 * day + 30, 1000);
        // Uptime moves by 1 s while the wall date leaps, and that disagreement marks a set clock
        // rather than real time passing.
        days.update(true, {}, jump.to, 1001); // the clock set, one second of uptime later
        EXPECT_TRUE(CompanionDays::decode(stored(store))->size() >= 4u) << "nothing is lost in the store";
        days.update(true, {}, dec31 + 3 * day + 32, 1003); // and set right again
        EXPECT_EQ(days.days().size(), 4u);
        // The first three days must match whole, so nothing was credited to them during the jump.
        // Today's record took samples in between, so only its click is compared.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(days.days()[i], week[i]);
        EXPECT_EQ(days.days().back().clicks, 1) << "today's record came back";

        const CompanionDays restarted(store, utc, dec31 + 3 * day + 40);
        EXPECT_EQ(restarted.days().size(), 4u);
    }
}

TEST(CompanionDaysClockJumps, AMidnightPassingWithBothClocksAgreeingConfirmsTheDateAndKeepsTheRealRoll) {
    platform::MemoryDefaults store;
    CompanionDays days(store, utc, dec31);
    days.event(false, dec31 + 30);
    days.update(true, {}, dec31 + 60, 100);
    days.update(true, {}, dec31 + 10 * day, 101); // ten days ahead at once
    EXPECT_FALSE(days.held().empty());
    // The new date holds: a midnight passes with the clocks in step.
    days.update(true, {}, dec31 + 11 * day - 1, 101 + day - 1);
    EXPECT_FALSE(days.held().empty()) << "not before a midnight";
    // Two seconds later on both clocks the date changes, which confirms it. The held day is
    // released and days 10 and 11 are left, in memory and in the store alike.
    days.update(true, {}, dec31 + 11 * day + 1, 101 + day + 1);
    EXPECT_TRUE(days.held().empty()) << "confirmed: the old days go";
    ASSERT_EQ(days.days().size(), 2u);
    EXPECT_EQ(days.days().front().id, dec31 + 10 * day);
    EXPECT_EQ(CompanionDays::decode(stored(store))->size(), 2u);
}

} // namespace
} // namespace fernlow::scene
