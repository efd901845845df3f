// How each ring item shows: its direction, glyph, tint and title, and its identity as a dictionary key.

#include "SceneBase/AppLanguage.h"
#include "Scene/Ring/SheepChoice.h"

#include <gtest/gtest.h>

#include <numbers>
#include <unordered_set>

namespace fernlow::scene {
namespace {

using Mood = circle::CircleMember::Mood;
constexpr double pi = std::numbers::pi;

// What one item should look like: angle in radians, tint as three colour parts from 0 to 1.
struct Look {
    SheepChoice item;
    double angle;
    const char* symbol;
    std::array<double, 3> tint;
};

// A mood and a status with the same Mood are different items and can differ in look: calm points
// to -pi / 6 as a mood and to pi / 2 as a status. Directions can be shared, as -pi / 6 is by the
// calm and busy moods, so an angle alone does not identify an item.
TEST(RingItems, EachItemHasItsDirectionGlyphAndTint) {
    const Look looks[] = {
        {SheepChoice::mood(Mood::calm), -pi / 6, "leaf.fill", {0.62, 0.86, 0.55}},
        {SheepChoice::mood(Mood::happy), pi / 6, "arrow.up.forward", {1.0, 0.80, 0.36}},
        {SheepChoice::mood(Mood::missing), 5 * pi / 6, "heart.fill", {1.0, 0.55, 0.68}},
        {SheepChoice::mood(Mood::tired), -pi / 2, "moon.zzz.fill", {0.66, 0.66, 1.0}},
        {SheepChoice::mood(Mood::busy), -pi / 6, "bolt.fill", {0.50, 0.82, 1.0}},
        {SheepChoice::status(Mood::calm), pi / 2, "leaf.fill", {0.62, 0.86, 0.55}},
        {SheepChoice::status(Mood::happy), pi / 6, "sun.max.fill", {1.0, 0.80, 0.36}},
        {SheepChoice::status(Mood::missing), 5 * pi / 6, "heart.fill", {1.0, 0.55, 0.68}},
        {SheepChoice::status(Mood::tired), -pi / 2, "moon.zzz.fill", {0.66, 0.66, 1.0}},
        {SheepChoice::status(Mood::busy), -pi / 6, "bolt.fill", {0.50, 0.82, 1.0}},
        {SheepChoice::cloud(), pi / 2, "cloud.fill", {0.86, 0.93, 1.0}},
        {SheepChoice::note(), -5 * pi / 6, "pencil.and.scribble", {0.45, 0.92, 0.84}},
        {SheepChoice::wake(), -pi / 2, "sun.max.fill", {1.0, 0.73, 0.28}},
        {SheepChoice::bedsideHeart(), pi / 6, "heart.fill", {1.0, 0.55, 0.68}},
        // Pink five sits at 90 degrees, the clover at 330.
        {SheepChoice::dew(1, "amy"), pi / 2, "drop.fill", {0.99, 0.55, 0.70}},
        {SheepChoice::dew(7, "amy"), 330 * pi / 180, "drop.fill", {0.34, 0.70, 0.36}},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(describe(look.item));
        // Compared within a few rounding steps, as the angles are computed. Whole turns are not
        // folded: 330 degrees stays 11 pi / 6 and would not equal -pi / 6, though both point the
        // same way.
        EXPECT_DOUBLE_EQ(look.item.angle(), look.angle);
        EXPECT_EQ(look.item.symbol(), look.symbol);
        EXPECT_EQ(look.item.tint(), look.tint);
    }
}

// Kind 99 has no flower, so the look falls back to that of kind 0, while equality still compares
// the kind itself.
TEST(RingItems, ADewOfNoFlowerLooksLikeTheFirstFlower) {
    SheepChoice unknown = SheepChoice::dew(99, "a"), first = SheepChoice::dew(0, "a");
    EXPECT_EQ(unknown.angle(), first.angle());
    EXPECT_EQ(unknown.symbol(), first.symbol());
    EXPECT_EQ(unknown.tint(), first.tint());
    EXPECT_NE(unknown, first) << "the kind stays what the peer sent";
}

TEST(RingItems, OnlyTheCloudAndTheNoteAreLarge) {
    EXPECT_TRUE(SheepChoice::cloud().isLarge());
    EXPECT_TRUE(SheepChoice::note().isLarge());
    EXPECT_FALSE(SheepChoice::wake().isLarge());
    EXPECT_FALSE(SheepChoice::mood(Mood::happy).isLarge());
    EXPECT_FALSE(SheepChoice::dew(1, "a").isLarge());
}

TEST(RingItems, TitlesInEnglish) {
    // Titles come in the interface language, so the English ones can be checked only when that is
    // English.
    if (AppLanguage::tag() != "en") GTEST_SKIP() << "the interface language is " << AppLanguage::tag();
    EXPECT_EQ(SheepChoice::mood(Mood::calm).title(), "Rest");
    EXPECT_EQ(SheepChoice::mood(Mood::missing).title(), "Show a heart");
    EXPECT_EQ(SheepChoice::status(Mood::missing).title(), "Missing You");
    EXPECT_EQ(SheepChoice::cloud().title(), "Back to the Clouds");
    EXPECT_EQ(SheepChoice::note().title(), "Sheep Notes");
    EXPECT_EQ(SheepChoice::dew(2, "amy").title(), "");
}

// Each Mood is added both as a mood and as a status, so the sort of item must count in equality as
// well as its value.
TEST(RingItems, EveryDistinctItemIsADistinctKey) {
    std::vector<SheepChoice> all = {SheepChoice::cloud(), SheepChoice::note(), SheepChoice::wake(),
                                    SheepChoice::bedsideHeart(), SheepChoice::dew(1, "a"), SheepChoice::dew(1, "b"),
                                    SheepChoice::dew(2, "a")};
    for (Mood mood : circle::CircleMember::allMoods) {
        all.push_back(SheepChoice::mood(mood));
        all.push_back(SheepChoice::status(mood));
    }
    // The set drops items that compare equal, so a smaller size means two of them were taken for
    // one. Hash collisions alone would not shrink it.
    std::unordered_set<SheepChoice, SheepChoiceHash> keys(all.begin(), all.end());
    EXPECT_EQ(keys.size(), all.size());
    // Equal items must hash alike, or a lookup could miss a stored key.
    EXPECT_EQ(SheepChoice::dew(1, "a").hash(), SheepChoice::dew(1, "a").hash());
}

} // namespace
} // namespace fernlow::scene
