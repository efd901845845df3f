/*
 * Checks that time zones keep following their yearly rule after the listed clock changes of a zone
 * file run out. Two made-up zones, one northern and one southern, are read from test files and
 * probed one second before and exactly at each change, then through Calendar for the start of a
 * day. The rule parser is tested on its own with accepted and refused texts. Last, the system's
 * zones are compared with the C library by switching the process's TZ variable, so that test must
 * put the variable back.
 */
#include "Records/Calendar.h"
#include "Records/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fernlow::circle {
namespace {

// Zone files made by zic from tests/data/zoneinfo/zones.zi, in its slim and its fat form.
std::optional<TimeZone> zoneFile(const std::string& form, const std::string& name) {
    // FERNLOW_TEST_DATA must be defined by the build as the folder of test data.
    const auto path = std::filesystem::path(FERNLOW_TEST_DATA) / "zoneinfo" / form / "Test" / name;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that can't be opened gives empty bytes, which fromZoneInfo refuses, so
    // the caller sees an empty optional.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return TimeZone::fromZoneInfo("Test/" + name, bytes);
}

// Moments are Unix seconds. For Vale in 2026 the first Sunday of April is the 5th; 02:00 at UTC+10
// is 16:00 UTC on the 4th, which is 1775318400.
struct Change {
    int year;
    double hillSummer, hillWinter; // last Sunday of March and of October, 01:00 UTC
    double valeSummer, valeWinter; // first Sunday of October and of April, 02:00 standard time
};
// By hand from the rules (Python's datetime did the calendar arithmetic).
constexpr Change changes[] = {
    {2026, 1774746000, 1792890000, 1791043200, 1775318400},
    {2045, 2374102800, 2392851600, 2390400000, 2374675200},
    {2099, 4078429200, 4096573200, 4094726400, 4079001600},
};

TEST(TimeZoneRule, SlimAndFatFilesFollowTheirRuleInEveryYear) {
    for (const char* form : {"slim", "fat"}) {
        const auto hill = zoneFile(form, "Hill");
        const auto vale = zoneFile(form, "Vale");
        ASSERT_TRUE(hill && vale) << form;
        for (const Change& c : changes) {
            // A slim file lists no change at all; a fat one none after 2037.
            EXPECT_EQ(hill->offset(c.hillSummer - 1), 3600) << form << " " << c.year;
            // The new offset holds from the very second of the change, so the pair of checks
            // catches an error of one second either way.
            EXPECT_EQ(hill->offset(c.hillSummer), 7200) << form << " " << c.year;
            EXPECT_EQ(hill->offset(c.hillWinter - 1), 7200) << form << " " << c.year;
            EXPECT_EQ(hill->offset(c.hillWinter), 3600) << form << " " << c.year;
            // Summer spans New Year in the south.
            EXPECT_EQ(vale->offset(c.valeWinter - 1), 11 * 3600) << form << " " << c.year;
            EXPECT_EQ(vale->offset(c.valeWinter), 10 * 3600) << form << " " << c.year;
            EXPECT_EQ(vale->offset(c.valeSummer - 1), 10 * 3600) << form << " " << c.year;
            EXPECT_EQ(vale->offset(c.valeSummer), 11 * 3600) << form << " " << c.year;
            // Seventy days after 2026-10-25 is 2027-01-03. The moment lies in the next calendar
            // year, before that year's April change, so southern summer time must still hold.
            EXPECT_EQ(vale->offset(c.hillWinter + 70 * 86400), 11 * 3600) << form << " " << c.year << " January";
        }
    }
}

TEST(TimeZoneRule, AWinterDayStartsAtLocalMidnightAfterTheListedYears) {
    // 2040-01-15 and 2040-07-15, 00:00 UTC.
    for (const char* form : {"slim", "fat"}) {
        const Calendar hill(*zoneFile(form, "Hill"));
        // Noon UTC is 13:00 in Hill's winter, so the local day began at 23:00 UTC the evening
        // before; in July the offset of two hours moves that to 22:00.
        EXPECT_EQ(hill.startOfDay(2210198400 + 12 * 3600), 2210198400 - 3600) << form;
        EXPECT_EQ(hill.startOfDay(2225923200 + 12 * 3600), 2225923200 - 7200) << form;
    }
}

TEST(TimeZoneRule, RulesReadAsZoneFilesWriteThem) {
    struct Case {
        const char* text;
        bool reads;
        int standard;
        std::optional<int> summer;
    };
    // The text counts offsets west of Greenwich as positive, the reverse of the parsed seconds:
    // EST5 gives -18000 and CET-1 gives 3600. Without an offset of its own, summer time is one
    // hour ahead, hence -14400 for EDT, while IST-1GMT0 names one that lies behind standard time.
    // Among the refusals, week 6 and month 13 don't exist, J days count from 1, and a change time
    // may reach 167 hours but not 168.
    for (const Case c : {Case{"CET-1CEST,M3.5.0,M10.5.0/3", true, 3600, 7200},
                         Case{"<+0330>-3:30", true, 12600, std::nullopt},
                         Case{"EST5EDT,M3.2.0,M11.1.0", true, -18000, -14400},
                         Case{"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true, -10800, -7200},
                         Case{"AEST-10AEDT,M10.1.0,M4.1.0/3", true, 36000, 39600},
                         Case{"IST-1GMT0,M10.5.0,M3.5.0/1", true, 3600, 0},
                         Case{"XXX3YYY,J60/2,300/167", true, -10800, -7200},
                         Case{"", false, 0, {}}, Case{"CE-1", false, 0, {}}, Case{"CET", false, 0, {}},
                         Case{"CET-1CEST,M13.5.0,M10.5.0", false, 0, {}}, Case{"CET-1CEST,M3.6.0,M10.5.0", false, 0, {}},
                         Case{"CET-1CEST,M3.5.0", false, 0, {}}, Case{"CET-1CEST,J0,J100", false, 0, {}},
                         Case{"CET-1CEST,M3.5.0,M10.5.0/168", false, 0, {}}, Case{"CET-1 trailing", false, 0, {}}}) {
        const auto rule = TimeZone::Rule::parse(c.text);
        ASSERT_EQ(rule.has_value(), c.reads) << c.text;
        // A refused text that was meant to be refused has no offsets to compare.
        if (!rule) continue;
        EXPECT_EQ(rule->standard, c.standard) << c.text;
        EXPECT_EQ(rule->summer, c.summer) << c.text;
    }
}

// The C library applies the same footers; the system's own zone files must agree with it long after 2037.
TEST(TimeZoneRule, SystemZonesAgreeWithTheCLibraryUntil2100) {
    for (const char* name : {"Europe/Berlin", "Australia/Sydney", "America/New_York", "America/Santiago"}) {
        const auto zone = TimeZone::named(name);
        // The skip leaves the test before TZ is touched for this zone, so nothing needs restoring
        // here.
        if (!zone) GTEST_SKIP() << "no zone file for " << name;
        const char* previous = std::getenv("TZ");
        // The value is copied because the pointer from getenv may no longer be good once setenv
        // has changed the variable.
        const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("TZ", name, 1);
        // localtime_r need not look at TZ by itself, so the library has to be told of the new
        // value.
        tzset();
        // The odd five hours move the time of day with each step, so 24 samples in a row cover
        // every whole hour of the UTC day.
        for (std::time_t t = 2145916800; t < 4102444800; t += 86400 * 9 + 3600 * 5) { // 2038 to 2100
            std::tm local{};
            localtime_r(&t, &local);
            ASSERT_EQ(zone->offset(static_cast<double>(t)), local.tm_gmtoff) << name << " at " << t;
        }
        // An unset TZ has to be removed again, since an empty string would be a value of its own.
        if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
        tzset();
    }
}

} // namespace
} // namespace fernlow::circle
