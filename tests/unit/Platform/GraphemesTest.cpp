#include "Platform/Graphemes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fernlow::platform {
namespace {

// Each count is what ICU's character break iterator answers for the text, so that a name is cut where a reader of
// that script sees a character end.
struct Script {
    std::string_view name;
    std::string_view text;
    std::size_t characters;
};

constexpr Script scripts[] = {
    {"Tamil consonant with a vowel sign", "நி", 1},
    {"Tamil word", "நிலா", 2},
    {"Tamil with a virama", "தமிழ்", 3},
    {"Bengali word", "বাংলা", 2},
    {"Bengali conjunct", "ক্ষ", 1},
    {"Devanagari word", "नमस्ते", 3},
    {"Thai with a tone mark and sara am", "น้ำ", 1},
    {"Thai sara am", "กำ", 1},
    {"Thai word", "ไทย", 3},
    {"Myanmar word", "မြန်မာ", 4},
    {"Myanmar medials", "ကျွန်", 2},
    {"Khmer word with a subscript consonant", "ខ្មែរ", 3},
    {"Arabic with its vowel marks", "عَرَبِيّ", 4},
    {"Arabic superscript alef", "هٰذا", 3},
    {"family joined by zero-width joiners", "👩‍👩‍👧", 1},
    {"rainbow flag", "🏳️‍🌈", 1},
    {"waving hand with a skin tone", "👋🏽", 1},
    {"two flags", "🇳🇴🇸🇪", 2},
    {"keycap", "1️⃣", 1},
    {"Hangul from jamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", 1},
    {"line break pair", "\r\n", 1},
    {"two stray bytes", "\xFF\xFE", 2},
    {"a code point cut short", "a\xE0\xA4", 2},
};

TEST(Graphemes, CountsTheClustersOfEveryScript) {
    for (const Script& script : scripts) {
        EXPECT_EQ(Graphemes::count(script.text), script.characters) << script.name;
    }
}

TEST(Graphemes, CutsNamesOnlyBetweenClusters) {
    for (const Script& script : scripts) {
        // A name made of the text twice, cut after the first copy, gives back exactly the first copy.
        const std::string twice = std::string(script.text) + std::string(script.text);
        EXPECT_EQ(Graphemes::prefix(twice, script.characters), script.text) << script.name;
        EXPECT_EQ(Graphemes::prefix(script.text, script.characters + 5), script.text) << script.name;
    }
    EXPECT_EQ(Graphemes::prefix("நிலா", 1), "நி");
    EXPECT_EQ(Graphemes::prefix("👩‍👩‍👧abc", 2), "👩‍👩‍👧a");
    EXPECT_EQ(Graphemes::prefix("abc", 0), "");
    EXPECT_EQ(Graphemes::count(""), 0u);
    // Regional indicators pair from the front: the third stands alone.
    EXPECT_EQ(Graphemes::prefix("🇳🇴🇳", 1), "🇳🇴");
    EXPECT_EQ(Graphemes::count("🇳🇴🇳"), 2u);
}

} // namespace
} // namespace fernlow::platform
