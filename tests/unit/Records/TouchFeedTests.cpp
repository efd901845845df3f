/*
 * Tests the process-wide feed of touches and the records it carries. A post replaces the dews, the
 * latest states and the reconnecting flag together, and raises the revision just when something
 * readers show has changed; moments go into a separate short list with running numbers. Because
 * the revision and those numbers outlive a reset, the tests compare with values taken earlier and
 * not with fixed ones. The remaining tests cover the stored form, ids, numbers and titles of
 * single touches.
 */
#include "Records/TouchFeed.h"
#include "SceneBase/AppLanguage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

// One tap from p-1 to p-me that answers no other; the tests vary just its id and its first and
// last times.
Touch touch(std::string id, double at, double last) {
    return {std::move(id), "p-1", "p-me", at, last, 1, std::nullopt};
}

// The feed lives for the whole process, so every test starts from a reset one.
class TouchFeedTest : public ::testing::Test {
protected:
    void SetUp() override { TouchFeed::reset(); }

    std::vector<DewInfo> dews{{"p-1", {touch("a", 100, 100), touch("b", 120, 250)}}};
    std::map<std::string, TouchFeed::Latest> latest{{"p-1", {TouchState::sent, 90, 91}},
                                                    {"p-2", {TouchState::opened, 80, 85}}};
};

TEST_F(TouchFeedTest, OnlyPostsThatChangeWhatReadersShowBumpTheRevision) {
    const auto start = TouchFeed::revision();
    TouchFeed::post(dews, latest, false);
    EXPECT_EQ(TouchFeed::revision(), start + 1);
    EXPECT_EQ(TouchFeed::dews(), dews);
    EXPECT_EQ(TouchFeed::latest(), latest);
    TouchFeed::post(dews, latest, false);
    EXPECT_EQ(TouchFeed::revision(), start + 1);

    auto onlyStateAt = latest;
    // The time a state was reached is left out of the comparison, so a post that differs in
    // nothing else counts as unchanged.
    onlyStateAt["p-1"].stateAt = 500;
    TouchFeed::post(dews, onlyStateAt, false);
    EXPECT_EQ(TouchFeed::revision(), start + 1);
    EXPECT_EQ(TouchFeed::latest().at("p-1").stateAt, 91); // an unchanged post stores nothing

    struct Case {
        const char* what;
        std::vector<DewInfo> dews;
        std::map<std::string, TouchFeed::Latest> latest;
        bool reconnecting;
    };
    auto newerState = latest;
    newerState["p-1"].state = TouchState::delivered;
    auto laterTap = latest;
    laterTap["p-2"].at = 81;
    auto fewer = latest;
    fewer.erase("p-2");
    auto renamed = fewer;
    // The map has as many entries as the baseline, so comparing sizes alone would miss the change
    // of friend.
    renamed["p-3"] = latest.at("p-2");
    auto moreDews = dews;
    moreDews[0].touches[1].count = 2;
    const std::vector<Case> cases{
        {"a state", dews, newerState, false},     {"a tap time", dews, laterTap, false},
        {"a friend fewer", dews, fewer, false},   {"another friend", dews, renamed, false},
        {"a dew's count", moreDews, latest, false}, {"no dews", {}, latest, false},
        {"reconnecting", dews, latest, true},
    };
    for (const Case& c : cases) {
        // Posting the baseline first undoes the case before. It may raise the revision itself, so
        // the count is taken only afterwards.
        TouchFeed::post(dews, latest, false);
        const auto before = TouchFeed::revision();
        TouchFeed::post(c.dews, c.latest, c.reconnecting);
        EXPECT_EQ(TouchFeed::revision(), before + 1) << c.what;
    }
    // The last case posted leaves the flag set, which shows that it is stored and not just
    // compared.
    EXPECT_TRUE(TouchFeed::reconnecting());
}

TEST_F(TouchFeedTest, MomentsAreNumberedForTheProcessAndKeptToTwentyFour) {
    TouchFeed::moment(TouchMoment::Kind::arrived, "p-1");
    // Earlier tests in the same process may have used up numbers, so the first one is read and not
    // assumed.
    const auto first = TouchFeed::moments().back().seq;
    // With the one above this makes 25 moments, one more than is kept. The oldest drops out, so
    // the list runs from first + 1 to first + 24.
    for (int i = 1; i < 25; ++i) TouchFeed::moment(TouchMoment::Kind::opened, "p-" + std::to_string(i));
    ASSERT_EQ(TouchFeed::moments().size(), 24u);
    EXPECT_EQ(TouchFeed::moments().front().seq, first + 1);
    EXPECT_EQ(TouchFeed::moments().back(), (TouchMoment{first + 24, TouchMoment::Kind::opened, "p-24"}));

    TouchFeed::post(dews, latest, true);
    const auto before = TouchFeed::revision();
    TouchFeed::reset();
    // Clearing dews, states, moments and the flag together counts as one change.
    EXPECT_EQ(TouchFeed::revision(), before + 1);
    EXPECT_TRUE(TouchFeed::moments().empty());
    EXPECT_TRUE(TouchFeed::dews().empty());
    EXPECT_TRUE(TouchFeed::latest().empty());
    EXPECT_FALSE(TouchFeed::reconnecting());
    TouchFeed::reset(); // an empty feed's reset still counts
    EXPECT_EQ(TouchFeed::revision(), before + 2);

    TouchFeed::moment(TouchMoment::arrivedKind(true), "p-1");
    EXPECT_EQ(TouchFeed::moments().back().seq, first + 25); // numbers continue across resets
    EXPECT_EQ(TouchFeed::moments().back().kind, TouchMoment::Kind::arrivedReply);
    // The two enums share this value, so renumbering one without the other breaks the check.
    EXPECT_EQ(static_cast<int>(TouchMoment::Kind::replied), number(TouchState::replied));
}

TEST(DewInfo, NewestIsTheLatestTap) {
    // The result comes from each touch's last time, not its first: b began earliest, at 10, but
    // was tapped last, at 250, ahead of c at 200. With no touches it is 0.
    EXPECT_EQ((DewInfo{"p-1", {touch("a", 90, 100), touch("b", 10, 250), touch("c", 200, 200)}}.newest()), 250);
    EXPECT_EQ((DewInfo{"p-1", {}}.newest()), 0);
}

TEST(Touch, StoredFormRoundTripsAndRequiresItsKeys) {
    const Touch t{"0123456789ab", "p-1", "p-2", 100.25, 130.5, 3, "fedcba987654"};
    EXPECT_EQ(Touch::fromJson(nlohmann::json::parse(t.toJson().dump())).value(), t);
    Touch plain = t;
    plain.reply.reset();
    EXPECT_FALSE(plain.toJson().contains("reply"));
    EXPECT_EQ(Touch::fromJson(plain.toJson()).value(), plain);
    for (const char* key : {"id", "from", "to", "at", "last", "count"}) {
        auto json = t.toJson();
        // Each key is taken from a fresh copy, so a refusal is owed to that key alone; reply is
        // not in the list because it may be absent.
        json.erase(key);
        EXPECT_FALSE(Touch::fromJson(json).ok()) << key;
    }
    auto json = t.toJson();
    // A stored touch stands for at least one tap, so a count of 0 is refused though the key is
    // there.
    json["count"] = 0;
    EXPECT_FALSE(Touch::fromJson(json).ok());
}

TEST(Touch, MadeIdsAreTwelveLowerCaseHexadecimalCharacters) {
    const std::string id = Touch::makeId();
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, Touch::makeId());
}

TEST(TouchState, NumbersAndTitles) {
    EXPECT_EQ(touchStateFromNumber(0), TouchState::pending);
    EXPECT_EQ(touchStateFromNumber(4), TouchState::replied);
    // Numbers outside 0 to 4 give nothing; they are not clamped to the nearest state.
    EXPECT_EQ(touchStateFromNumber(5), std::nullopt);
    EXPECT_EQ(touchStateFromNumber(-1), std::nullopt);
    // Titles follow the language the app runs in, so the test asks for it and expects the matching
    // text.
    const bool chinese = scene::AppLanguage::tag() == "zh-Hans";
    EXPECT_EQ(title(TouchState::replied), chinese ? "已回碰" : "Tapped back");
    EXPECT_EQ(title(TouchState::pending), chinese ? "待发送" : "Waiting to send");
}

} // namespace
} // namespace fernlow::circle
