/*
 * Pins down the vocabulary two linked clients share: which version ranges are compatible, how a
 * features block goes to JSON and back, and the words shown for issues and states. A missing key
 * in a features block reads as an unset field, while a wrongly typed one fails the read. The tests
 * share no state, so they can run in any order.
 */
#include "Wire/ConnectionState.h"
#include "Wire/LinkFeatures.h"
#include "Wire/LinkIssue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

// Every other field stays at its default, so the cases differ in their bounds alone.
LinkFeatures range(std::optional<std::int64_t> low, std::optional<std::int64_t> high) {
    LinkFeatures features;
    features.low = low;
    features.high = high;
    return features;
}

TEST(LinkFeatures, OnlyAWellFormedRangeAboveOurVersionIsIncompatible) {
    struct Case {
        std::optional<std::int64_t> low, high;
        bool compatible;
    };
    // Our own range is 1 to 1. A range is refused when both ends are given, low is not above high,
    // and low is above 1: 2..3 fails, while the inverted 5..4, the open 3.. and the lower 0..0
    // pass.
    const Case cases[] = {
        {2, 3, false}, {1, 9, true}, {3, std::nullopt, true}, {0, 0, true},
        {5, 4, true},  {std::nullopt, std::nullopt, true},   {1, 1, true}, {2, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(range(c.low, c.high).compatible(), c.compatible)
            << (c.low ? *c.low : -99) << ".." << (c.high ? *c.high : -99);
    }
}

TEST(LinkFeatures, OurBlockCarriesTheDefaultsAndNoReplyOrTest) {
    const auto json = LinkFeatures::ours().toJson();
    EXPECT_EQ(json.at("app"), LinkFeatures::appVersion());
    EXPECT_EQ(json.at("low"), 1);
    EXPECT_EQ(json.at("high"), 1);
    // JSON arrays compare in order, so moving a feature within the list fails here too.
    EXPECT_EQ(json.at("supports"), nlohmann::json({"ack", "touch", "flock1", "lick2", "nuzzle"}));
    EXPECT_FALSE(json.contains("replyTo"));
    EXPECT_FALSE(json.contains("test"));
}

TEST(LinkFeatures, ReadingKeepsWhatThePeerSentAndNothingMore) {
    auto empty = LinkFeatures::fromJson(nlohmann::json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value(), LinkFeatures{});
    EXPECT_TRUE(empty.value().compatible());

    const auto token = Uuid::random();
    auto full = LinkFeatures::fromJson(nlohmann::json{{"app", "2.0"}, {"low", 1}, {"high", 4}, {"supports", {"ack"}},
                                                      {"replyTo", token.text()}, {"test", true}, {"extra", 5}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().replyTo, token);
    EXPECT_EQ(full.value().test, true);
    EXPECT_TRUE(full.value().lists("ack"));
    EXPECT_FALSE(full.value().lists("touch"));
    EXPECT_EQ(LinkFeatures::fromJson(full.value().toJson()).value(), full.value());

    // A key that is present but malformed fails the whole read; it does not count as absent.
    EXPECT_FALSE(LinkFeatures::fromJson(nlohmann::json{{"low", "1"}}));
    EXPECT_FALSE(LinkFeatures::fromJson(nlohmann::json{{"supports", {1, 2}}}));
    EXPECT_FALSE(LinkFeatures::fromJson(nlohmann::json{{"replyTo", "not a uuid"}}));
}

TEST(LinkFeatures, DisplayShowsOnlyVersionNumbers) {
    // One to four groups of digits joined by dots are shown. 12345.1.2.3 passes, but a fifth
    // group, a sixth digit in a group or a trailing dot hides the text.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1.4.2", true},  {"1", true},          {"12345.1.2.3", true}, {"1.2.3.4.5", false}, {"1.2-beta", false},
        {"123456", false}, {"dev", false},      {"", false},           {"1.", false},        {std::nullopt, false},
    };
    for (const auto& [app, shown] : cases) {
        LinkFeatures features;
        features.app = app;
        EXPECT_EQ(features.display().has_value(), shown) << app.value_or("<none>");
        if (shown) {
            EXPECT_EQ(features.display(), app);
        }
    }
}

TEST(LinkIssue, RawWordsReadBackAndReasonsAreBilingual) {
    EXPECT_EQ(linkIssueFromRawValue("protocolGap"), LinkIssue::protocolGap);
    EXPECT_EQ(linkIssueFromRawValue("invalidPair"), LinkIssue::invalidPair);
    EXPECT_EQ(linkIssueFromRawValue("nonsense"), std::nullopt);
    // The cast relies on enumerators running from 0 without gaps, with rejected last; one added
    // after it would escape this loop.
    for (int i = 0; i <= static_cast<int>(LinkIssue::rejected); ++i) {
        const auto issue = static_cast<LinkIssue>(i);
        EXPECT_EQ(linkIssueFromRawValue(rawValue(issue)), issue);
        EXPECT_FALSE(reason(issue).empty());
    }
    EXPECT_EQ(reason(LinkIssue::legacy), "Relay rejected storage. Live messages only.");
}

TEST(ConnectionState, UnknownIsTitledUnconfirmed) {
    EXPECT_EQ(title(ConnectionState::unknown), "Unconfirmed");
    EXPECT_EQ(title(ConnectionState::waiting), "Waiting for partner");
    EXPECT_EQ(title(ConnectionState::update), "Update required");
}

} // namespace
} // namespace fernlow::circle
