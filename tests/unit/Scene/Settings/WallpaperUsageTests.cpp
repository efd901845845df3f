/*
 * Checks the running-time total and the click counters kept in a key-value store. Update is told
 * whether the wallpaper runs and at what uptime; the span since the start is added to the stored
 * total, written sparingly while running and at once on a stop. Duration adds the part not yet
 * written. Counted events go both to the lifetime counters and to the day record, which takes its
 * date from the manual clock.
 */
#include "Scene/Settings/WallpaperUsage.h"

#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace fernlow::scene {
namespace {

constexpr double noonUTC = 1767182400; // 2025-12-31 12:00 UTC

// Members are initialised in the order of declaration, so store and clock must stay above usage,
// which is built from them.
struct Fixture {
    platform::MemoryDefaults store;
    platform::ManualClock clock{noonUTC, 0};
    WallpaperUsage usage{store, clock, circle::Calendar(circle::TimeZone::utc())};
};

TEST(WallpaperUsageTime, WritesAtMostOnceAMinuteWhileRunningAndAtOnceOnStop) {
    Fixture f;
    f.store.set("usage.seconds", 1000.0);
    // Built after the earlier total is set, so it starts from 1000; the fixture's own object was
    // built before that and stays idle.
    WallpaperUsage usage(f.store, f.clock, circle::Calendar(circle::TimeZone::utc()));
    usage.update(true, 100);
    usage.update(true, 130);
    EXPECT_EQ(f.store.number("usage.seconds"), 1000);
    EXPECT_EQ(usage.duration(130), 1030);
    usage.update(true, 160);
    // Exactly 60 s after the start is enough to write. The omitted third argument acts as a tick
    // on which the store writes anyway, otherwise the total would wait longer.
    EXPECT_EQ(f.store.number("usage.seconds"), 1060);
    EXPECT_EQ(usage.duration(165), 1065);
    usage.update(false, 170);
    EXPECT_EQ(f.store.number("usage.seconds"), 1070);
    EXPECT_EQ(usage.duration(500), 1070);
    // A second stop adds nothing: the span ended at 170, so the 430 s since then do not count.
    usage.update(false, 600);
    EXPECT_EQ(f.store.number("usage.seconds"), 1070);
}

// A running total whose minute has passed waits for a tick on which the store writes anyway, but never more than
// two minutes; a stop writes at once whatever the tick.
TEST(WallpaperUsageTime, ARunningTotalWaitsForTheStoresWriteButNotPastTwoMinutes) {
    const struct {
        const char* name;
        std::vector<std::pair<double, bool>> ticks; // uptime, the store writes on it anyway
        std::vector<double> writtenAt;             // the total after each tick
    } cases[] = {
        {"written with the store's write", {{100, true}, {161, false}, {175, true}}, {0, 0, 75}},
        {"not before its minute", {{100, true}, {130, true}, {159, true}}, {0, 0, 0}},
        {"written alone after two minutes", {{100, true}, {170, false}, {220, false}}, {0, 0, 120}},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            f.usage.update(true, c.ticks[i].first, c.ticks[i].second);
            EXPECT_EQ(f.store.number("usage.seconds").value_or(0), c.writtenAt[i]) << c.name << ", tick " << i;
        }
        f.usage.update(false, c.ticks.back().first + 1, false);
        EXPECT_EQ(f.store.number("usage.seconds"), c.ticks.back().first + 1 - 100) << c.name << ": the stop writes";
    }
}

TEST(WallpaperUsageTime, AClockBeforeTheStartAddsNothing) {
    Fixture f;
    f.usage.update(true, 100);
    // A span that would be -10 s counts as 0, so the total cannot shrink. The next start at 50 is
    // measured from 50, giving 150 at uptime 200.
    EXPECT_EQ(f.usage.duration(90), 0);
    f.usage.update(false, 90);
    EXPECT_EQ(f.store.number("usage.seconds"), 0);
    f.usage.update(true, 50);
    f.usage.update(true, 200);
    EXPECT_EQ(f.store.number("usage.seconds"), 150);
}

TEST(WallpaperUsageTime, ReadsTheUptimeClockByDefault) {
    Fixture f;
    f.clock.setUptime(10);
    f.usage.update(true);
    f.clock.setUptime(25);
    EXPECT_EQ(f.usage.duration(), 15);
}

TEST(WallpaperUsageCounts, ClicksAndFriendActionsCountHereAndInTheDayRecord) {
    Fixture f;
    f.usage.recordClick();
    f.usage.recordClick();
    f.usage.recordFriendAction();
    EXPECT_EQ(f.store.integer("usage.clicks"), 2);
    EXPECT_EQ(f.store.integer("usage.friends"), 1);
    ASSERT_EQ(f.usage.days.days().size(), 1u);
    EXPECT_EQ(f.usage.days.days().back().clicks, 2);
    EXPECT_EQ(f.usage.days.days().back().actions, 1);
    EXPECT_EQ(f.usage.days.days().back().id, noonUTC - 12 * 3600);

    // An unreadable counter starts again from 0, so the next click stores 1 instead of failing.
    f.store.set("usage.clicks", "garbled");
    f.usage.recordClick();
    EXPECT_EQ(f.store.integer("usage.clicks"), 1);
}

} // namespace
} // namespace fernlow::scene
