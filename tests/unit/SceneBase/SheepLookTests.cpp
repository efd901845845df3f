/*
 * Checks a sheep's look in its JSON form, its dyes, its shuffle and its portrait name. The JSON
 * tests go through decode(), which reports a failed read and still hands back a look. The rule
 * shared by the dye tests is that a palette colour is stored as a plain choice with no RGB
 * override, while another colour is kept as an override. Portrait names and needsPortrait() are
 * then read from the same fields.
 */
#include "SceneBase/SheepLook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace fernlow::scene {
namespace {

using nlohmann::json;
using Wool = SheepLook::Wool;

// On failure this records the JSON text and returns a default look, so the calling test goes on
// without reading an absent value.
SheepLook decode(const json& j) {
    auto look = SheepLook::fromJson(j);
    EXPECT_TRUE(look.ok()) << j.dump();
    return look ? look.value() : SheepLook();
}

TEST(SheepLookJson, DefaultLookWritesOnlyTheBaseKeys) {
    const SheepLook look;
    EXPECT_EQ(look.toJson(), json::parse(R"({"wool":0,"flower":3,"scarf":true})"));
    // The flower digit is the raw value plus one: flower 3 gives 4, which leaves 0 for no flower.
    EXPECT_EQ(look.portrait(), "a041");
    EXPECT_FALSE(look.needsPortrait());
}

TEST(SheepLookJson, NewerWoolsAndFlowersTravelUnderVariantKeys) {
    const SheepLook look(Wool::mist, FlowerKind::clover, false);
    const json written = look.toJson();
    EXPECT_EQ(written, json::parse(R"({"wool":0,"flower":4,"scarf":false,"woolVariant":7,"flowerVariant":7})"));
    EXPECT_EQ(decode(written), look);

    // A reader that knows only the base keys sees the fallbacks.
    json old = written;
    old.erase("woolVariant");
    old.erase("flowerVariant");
    const SheepLook seen = decode(old);
    EXPECT_EQ(seen.wool, Wool::ivory);
    EXPECT_EQ(seen.flower, FlowerKind::mintLeaves);
}

TEST(SheepLookJson, EveryLookRoundTrips) {
    for (Wool wool : SheepLook::allWools) {
        std::vector<std::optional<FlowerKind>> flowers(allFlowerKinds.begin(), allFlowerKinds.end());
        // No flower is a choice of its own and must survive the round trip too.
        flowers.emplace_back(std::nullopt);
        for (const auto& flower : flowers) {
            for (bool scarf : {false, true}) {
                for (auto woolRGB : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0x123456u)}) {
                    for (auto scarfRGB : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0xFFFFFFu)}) {
                        // 0xFFFFFF is the largest colour that can be read back, so it covers the
                        // upper bound.
                        const SheepLook look(wool, flower, scarf, woolRGB, scarfRGB);
                        EXPECT_EQ(decode(look.toJson()), look) << look.toJson().dump();
                    }
                }
            }
        }
    }
}

TEST(SheepLookJson, ReadingRules) {
    struct Case {
        const char* text;
        bool decodes;
        Wool wool;
        std::optional<FlowerKind> flower;
    };
    // A known variant wins, and an unknown one such as 9 falls back to its base key. Without a
    // usable base wool the read fails. A missing flower means none, but an unknown base flower
    // fails. The scarf must be a real boolean, 3.0 counts as 3, and extra keys are ignored.
    const Case cases[] = {
        {R"({"woolVariant":9,"wool":2,"scarf":true})", true, Wool::peach, std::nullopt},
        {R"({"woolVariant":9,"scarf":true})", false, Wool::ivory, std::nullopt},
        {R"({"wool":8,"scarf":true})", false, Wool::ivory, std::nullopt},
        {R"({"wool":"2","scarf":true})", false, Wool::ivory, std::nullopt},
        {R"({"wool":1,"flower":9,"scarf":true})", false, Wool::ivory, std::nullopt},
        {R"({"wool":1,"flowerVariant":9,"flower":2,"scarf":true})", true, Wool::apricot, FlowerKind::purpleBells},
        {R"({"wool":1,"flowerVariant":6,"scarf":true})", true, Wool::apricot, FlowerKind::chamomile},
        {R"({"wool":1,"flower":5})", false, Wool::ivory, std::nullopt},
        {R"({"wool":1,"flower":5,"scarf":1})", false, Wool::ivory, std::nullopt},
        {R"({"wool":3.0,"flower":5,"scarf":false,"extra":"ignored"})", true, Wool::lilac, FlowerKind::redTulip},
        {R"([1,2])", false, Wool::ivory, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto look = SheepLook::fromJson(json::parse(c.text));
        ASSERT_EQ(look.ok(), c.decodes) << c.text;
        // A failed read has no value to inspect; the wool and flower columns of such rows are only
        // fillers.
        if (!c.decodes) continue;
        EXPECT_EQ(look.value().wool, c.wool) << c.text;
        EXPECT_EQ(look.value().flower, c.flower) << c.text;
    }
}

TEST(SheepLookJson, BadColoursLoseOnlyTheColour) {
    // 16777216 is 0x1000000, one above the largest 24-bit colour.
    const SheepLook look = decode(json::parse(R"({"wool":4,"scarf":true,"woolRGB":16777216,"scarfRGB":"red"})"));
    EXPECT_EQ(look.wool, Wool::sky);
    EXPECT_EQ(look.woolRGB, std::nullopt);
    EXPECT_EQ(look.scarfRGB, std::nullopt);
    EXPECT_TRUE(look.scarf);
    EXPECT_EQ(decode(json::parse(R"({"wool":4,"scarf":true,"woolRGB":-1})")).woolRGB, std::nullopt);
    EXPECT_EQ(decode(json::parse(R"({"wool":4,"scarf":true,"woolRGB":16777215})")).woolRGB, 0xFFFFFFu);
}

TEST(SheepLookDye, PaletteSwatchesSelectTheirWool) {
    SheepLook look;
    look.woolRGB = 0x101010;
    // This is sage's own swatch, so the earlier override must go, or woolColor() would still
    // report the old colour.
    look.dyeWool(0xA3CEAC);
    EXPECT_EQ(look.wool, Wool::sage);
    EXPECT_EQ(look.woolRGB, std::nullopt);
    EXPECT_EQ(look.woolColor(), 0xA3CEACu);
}

TEST(SheepLookDye, CustomWoolKeepsItsColourOverTheNearestTint) {
    SheepLook look;
    look.dyeWool(0x9A5A30); // a brown: nearest to caramel's tint
    EXPECT_EQ(look.woolRGB, 0x9A5A30u);
    EXPECT_EQ(look.wool, Wool::caramel);
    EXPECT_TRUE(look.needsPortrait());
    // Off-white by one step per channel is not a swatch, so only the nearest wool is checked here.
    look.dyeWool(0xFEFEFE);
    EXPECT_EQ(look.wool, Wool::ivory);
}

TEST(SheepLookDye, TintsGoThroughTheLiftedLinearCurve) {
    SheepLook look;
    look.woolRGB = 0xFFFFFF;
    EXPECT_EQ(look.woolTint(), (float3{1, 1, 1}));
    look.woolRGB = 0x000000;
    EXPECT_FLOAT_EQ(look.woolTint().x, 0.012f);
    look.woolRGB = 0x0A0000; // 10/255 lies on the straight part of the curve
    // The curve's result is scaled by 0.988 and raised by 0.012, so black gives 0.012 and white
    // gives 1. Here 10/255 / 12.92 is about 0.00304, which ends near 0.0150.
    EXPECT_FLOAT_EQ(look.woolTint().x, 0.988f * (10.0f / 255.0f / 12.92f) + 0.012f);
    look.woolRGB.reset();
    look.wool = Wool::lilac;
    // Without an override the tint comes from the wool itself.
    EXPECT_EQ(look.woolTint(), (float3{0.7f, 0.59f, 1}));
}

TEST(SheepLookDye, ScarfColours) {
    SheepLook look(Wool::ivory, std::nullopt, false, std::nullopt, 0xE35349);
    // Dyeing also puts the scarf on. This colour is the default one, so it is stored as no
    // override.
    look.dyeScarf(0xFFCB5B);
    EXPECT_TRUE(look.scarf);
    EXPECT_EQ(look.scarfRGB, std::nullopt);
    EXPECT_EQ(look.scarfColor(), 0xFFCB5Bu);

    SheepLook off(Wool::ivory, std::nullopt, false, std::nullopt, 0xE35349);
    // With the scarf off, the stored colour has no effect: the dye is all zero and no portrait is
    // needed.
    EXPECT_EQ(off.scarfDye(), (float4{0, 0, 0, 0}));
    EXPECT_FALSE(off.needsPortrait());
    off.dyeScarf(0xE35349);
    EXPECT_EQ(off.scarfDye().w, 1);
    EXPECT_TRUE(off.needsPortrait());

    EXPECT_EQ(scarfFromRawValue(0x5797DF), SheepLook::Scarf::blue);
    EXPECT_EQ(scarfFromRawValue(0x5797DE), std::nullopt);
}

TEST(SheepLookShuffle, NeverKeepsTheWoolOrTheFlowerChoice) {
    std::mt19937 generator(7);
    // Returns an index from 0 to n - 1, so n must be at least 1.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(generator); };
    SheepLook look;
    look.woolRGB = 0x123456;
    for (int i = 0; i < 500; ++i) {
        const SheepLook before = look;
        look.shuffle(below);
        EXPECT_NE(look.wool, before.wool);
        EXPECT_NE(look.flower, before.flower);
        EXPECT_EQ(look.woolRGB, std::nullopt);
        // The default scarf colour must appear as no override, not as an explicit value.
        EXPECT_NE(look.scarfRGB, std::optional<std::uint32_t>(0xFFCB5B));
    }
    look.shuffle();
}

TEST(SheepLookPortrait, NamesWoolFlowerAndScarf) {
    // After the letter come the wool, the flower index and the scarf flag: sky 4, clover 7 + 1,
    // scarf 1 give a481. The custom wool colour leaves no mark in the name.
    EXPECT_EQ(SheepLook(Wool::mist, std::nullopt, false).portrait(), "a700");
    EXPECT_EQ(SheepLook(Wool::sky, FlowerKind::clover, true, 0x111111).portrait(), "a481");
    EXPECT_EQ(SheepLook(Wool::sky, FlowerKind::blueStar, true).flowerIndex(), 1);
}

} // namespace
} // namespace fernlow::scene
