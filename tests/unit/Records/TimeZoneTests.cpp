/*
 * Tests time zones, calendar days and UUID text against fixed values. The zone tests go both ways,
 * from a UTC moment to its offset and from a local clock reading to its moment, on the two days of
 * 2026 when Berlin changes its clocks. Calendar builds on those offsets, so its days come out at
 * 23 or 25 hours there. Most zones are looked up by name and need the system's zone files.
 */
#include "Records/Calendar.h"
#include "Records/TimeZone.h"
#include "Records/Uuid.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

// 2026-03-29 is the day Berlin sets its clocks forward at 02:00 (01:00 UTC); 2026-10-25 back at 03:00.
constexpr double march29 = 1774742400; // 2026-03-29 00:00 UTC
constexpr double october25 = 1792886400; // 2026-10-25 00:00 UTC

TEST(TimeZone, OffsetsAcrossTheClockChanges) {
    const auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->offset(march29 + 3600 - 1), 3600);
    EXPECT_EQ(berlin->offset(march29 + 3600), 7200);
    EXPECT_EQ(berlin->offset(october25 + 3600 - 1), 7200);
    EXPECT_EQ(berlin->offset(october25 + 3600), 3600);
    // 02:30 local does not exist on the spring day: it moves forward by the gap, to 03:30 (01:30 UTC); the gap's
    // start becomes its end. 02:30 on the autumn day happens twice: the first.
    EXPECT_EQ(berlin->moment(march29 + 2.5 * 3600), march29 + 1.5 * 3600);
    // moment takes the local clock reading written as if it were UTC. 02:00 at the old offset of
    // one hour is 01:00 UTC, when the clock already shows 03:00.
    EXPECT_EQ(berlin->moment(march29 + 2 * 3600), march29 + 3600);
    // 02:30 at the summer offset is 00:30 UTC; the second 02:30, at 01:30 UTC, is not chosen.
    EXPECT_EQ(berlin->moment(october25 + 2.5 * 3600), october25 + 0.5 * 3600);
    EXPECT_EQ(TimeZone::named("Asia/Shanghai")->offset(march29), 8 * 3600);
}

TEST(TimeZone, OnlyPlainDatabaseNamesAreLookedUp) {
    // Absolute paths, parent steps, empty parts, spaces and leading dots are refused, even where
    // the path would lead to a real zone file.
    for (const char* bad : {"", "/etc/localtime", "../zoneinfo/Europe/Berlin", "Europe/../Europe/Berlin",
                            "Europe//Berlin", "Europe/Berlin/", "Nowhere/City", "Europe/Ber lin", ".hidden"}) {
        EXPECT_FALSE(TimeZone::named(bad)) << bad;
    }
    EXPECT_TRUE(TimeZone::named("UTC"));
    EXPECT_TRUE(TimeZone::named("Etc/GMT+5"));
    // The names under Etc have their sign reversed: GMT+5 lies five hours west of Greenwich.
    EXPECT_EQ(TimeZone::named("Etc/GMT+5")->offset(0), -5 * 3600);
}

TEST(TimeZone, DamagedZoneFilesAreRefused) {
    EXPECT_FALSE(TimeZone::fromZoneInfo("x", ""));
    // The right opening letters alone are not enough; what follows must hold together too.
    EXPECT_FALSE(TimeZone::fromZoneInfo("x", "TZif2 and then nothing useful"));
    EXPECT_FALSE(TimeZone::fromZoneInfo("x", std::string(44, '\0')));
}

TEST(Calendar, DaysStartAtLocalMidnightAndLast23Or25HoursAcrossClockChanges) {
    const Calendar berlin(*TimeZone::named("Europe/Berlin"));
    const double dayStart = march29 - 3600; // local midnight, UTC+1
    EXPECT_EQ(berlin.startOfDay(march29 + 12 * 3600), dayStart);
    // The next midnight is at UTC+2, which falls an hour earlier in UTC, so adding 86400 seconds
    // would overshoot it.
    EXPECT_EQ(berlin.addingDays(1, dayStart) - dayStart, 23 * 3600);
    const double autumnStart = october25 - 7200;
    EXPECT_EQ(berlin.startOfDay(october25 + 20 * 3600), autumnStart);
    EXPECT_EQ(berlin.addingDays(1, autumnStart) - autumnStart, 25 * 3600);
    // Going back six days crosses no clock change, so these days have their full 24 hours.
    EXPECT_EQ(berlin.addingDays(-6, dayStart), dayStart - 6 * 86400);

    const Calendar utc(TimeZone::utc());
    EXPECT_EQ(utc.startOfDay(86400 * 3 + 5), 86400 * 3);
    // Days before 1970 must round down: one second before the epoch belongs to the day that starts
    // at -86400, where cutting toward zero would give 0.
    EXPECT_EQ(utc.startOfDay(-1), -86400);
}

TEST(Uuid, TextRoundTripInEitherCase) {
    const Uuid id = Uuid::random();
    const std::string text = id.text();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 follows two dashes and twelve digits and holds the version, 4 for random ids.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), id);
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Uuid::parse(lower), id);
    EXPECT_NE(Uuid::random(), id);
    // The last entry has the full 36 characters but lacks its first dash, so checking the length
    // alone would let it through.
    for (const char* bad : {"", "123", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8C36C-495A-93FC-0C247A3E6E5F0"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
    EXPECT_EQ(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

} // namespace
} // namespace fernlow::circle
