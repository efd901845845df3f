/*
 * Checks which choices the ring offers and in what order, and when two choices count as equal. The
 * ring is compared as one line of text, which shows a wrong item and a wrong order alike.
 */
#include "Scene/Ring/SheepChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {
namespace {

using Mood = circle::CircleMember::Mood;

std::string describe(const std::vector<SheepChoice>& items) {
    std::string text;
    for (const SheepChoice& item : items) {
        // Qualified so that the call goes to the function for a single choice and not to this one
        // for a list.
        text += (text.empty() ? "" : " ") + scene::describe(item);
    }
    return text;
}

struct RingCase {
    bool includingCloud;
    std::optional<Mood> mood;
    bool canRun;
    const char* expected;
};

TEST(SheepChoiceRing, ItemsInTheirOrder) {
    // The current mood can change its own slot: busy puts calm there and tired puts wake there,
    // while happy stays on offer. Without canRun the busy slot is dropped, and the cloud comes
    // first only when asked for.
    const RingCase cases[] = {
        {false, Mood::busy, true, "mood(happy) mood(calm) mood(tired) note mood(missing)"},
        {true, Mood::tired, false, "cloud mood(happy) wake note mood(missing)"},
        {true, std::nullopt, true, "cloud mood(happy) mood(busy) mood(tired) note mood(missing)"},
        {false, Mood::happy, false, "mood(happy) mood(tired) note mood(missing)"},
    };
    for (const RingCase& c : cases) {
        EXPECT_EQ(describe(SheepChoice::ring(c.includingCloud, c.mood, c.canRun)), c.expected);
    }
}

TEST(SheepChoice, EqualWhenCaseAndPayloadAgree) {
    EXPECT_EQ(SheepChoice::mood(Mood::happy), SheepChoice::mood(Mood::happy));
    // The same mood under another case is a different choice.
    EXPECT_NE(SheepChoice::mood(Mood::happy), SheepChoice::status(Mood::happy));
    EXPECT_NE(SheepChoice::mood(Mood::happy), SheepChoice::mood(Mood::calm));
    EXPECT_EQ(SheepChoice::dew(1, "a"), SheepChoice::dew(1, "a"));
    EXPECT_NE(SheepChoice::dew(1, "a"), SheepChoice::dew(1, "b"));
    EXPECT_NE(SheepChoice::dew(1, "a"), SheepChoice::dew(2, "a"));
    EXPECT_EQ(SheepChoice::cloud(), SheepChoice::cloud());
    EXPECT_NE(SheepChoice::wake(), SheepChoice::bedsideHeart());
}

} // namespace
} // namespace fernlow::scene
