/*
 * Checks the connection log that all rooms write into one settings value: the form of a line, the
 * limit of 160 lines and what happens when the key holds something else. Lines are told apart by a
 * short tag derived from the room.
 */
#include "Circle/Link/LinkHistory.h"
#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

TEST(LinkHistory, TagsAreSixteenHexCharactersPerRoom) {
    const auto a = LinkHistory::tagFor(std::string(64, 'a'));
    const auto b = LinkHistory::tagFor(std::string(64, 'b'));
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, LinkHistory::tagFor(std::string(64, 'a')));
}

TEST(LinkHistory, LinesCarryTimeTagEventAndIssueAndKeepTheNewest160) {
    platform::MemoryDefaults defaults;
    platform::ManualClock clock(1767139200); // 2025-12-31T00:00:00Z
    LinkHistory first(std::string(64, '1'), defaults, clock);
    LinkHistory second(std::string(64, '2'), defaults, clock);

    first.log(LinkHistory::Event::failure, LinkIssue::auth);
    EXPECT_EQ(first.issue, LinkIssue::auth);
    first.log(LinkHistory::Event::ready);
    EXPECT_EQ(first.issue, LinkIssue::auth); // an absent issue leaves it
    // The time is cut to whole seconds, not rounded: 1.7 s later reads 00:00:01.
    clock.advance(1.7);
    second.log(LinkHistory::Event::recovered);

    auto lines = LinkHistory::lines(defaults);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "2025-12-31T00:00:00Z " + first.tag() + " failure auth");
    EXPECT_EQ(lines[1], "2025-12-31T00:00:00Z " + first.tag() + " ready -");
    EXPECT_EQ(lines[2], "2025-12-31T00:00:01Z " + second.tag() + " recovered -");

    // The 3 lines above and these 157 make exactly 160. The next one pushes out the oldest,
    // "failure auth", so the log then begins with "ready -".
    for (int i = 0; i < 157; ++i) first.log(LinkHistory::Event::retry);
    EXPECT_EQ(LinkHistory::lines(defaults).size(), 160u);
    first.log(LinkHistory::Event::retry);
    lines = LinkHistory::lines(defaults);
    EXPECT_EQ(lines.size(), 160u);
    EXPECT_EQ(lines.front(), "2025-12-31T00:00:00Z " + first.tag() + " ready -");
}

TEST(LinkHistory, AForeignValueUnderTheKeyCountsAsEmpty) {
    platform::MemoryDefaults defaults;
    // An integer where the log should be reads as no lines, and the next entry replaces it with a
    // log of one line.
    defaults.set(LinkHistory::logKey, platform::DefaultsValue(std::int64_t{5}));
    EXPECT_TRUE(LinkHistory::lines(defaults).empty());
    LinkHistory history(std::string(64, '1'), defaults);
    history.log(LinkHistory::Event::paused);
    EXPECT_EQ(LinkHistory::lines(defaults).size(), 1u);
}

} // namespace
} // namespace fernlow::circle
