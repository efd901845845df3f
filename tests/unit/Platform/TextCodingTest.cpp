/*
 * Checks the Base64 coder in both directions and the UTF-8 validator together with its repair.
 * Decoding must refuse any text that encoding would not have produced, and repaired text must pass
 * the validator.
 */
#include "Platform/Base64.h"
#include "Platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::platform {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesTheTestVectorsOfTheStandard) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64::encode(bytes(plain)), encoded);
        EXPECT_EQ(Base64::decode(encoded), bytes(plain));
    }
    std::vector<std::uint8_t> all;
    // All byte values once; 256 is 85 groups of three and one byte over, so the padded end is
    // covered too.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(Base64::decode(Base64::encode(all)), all);
    // The bits 111110 111111 1111(00) are 62, 63 and 60, which reach the alphabet's last two
    // characters, "+" and "/".
    EXPECT_EQ(Base64::encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64Test, RefusesAnythingButTheOneExactEncoding) {
    // "Zh==" and "Zm9=" have the right shape, but the bits left over after the last byte are not
    // zero: "h" is 100001 where "g" is 100000. "Zm9-" and "Zm_v" use the URL-safe alphabet.
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zm9v\n", "Zm 9v", "Zm9-", "Zm_v", "Zh==", "Zm9=",
                            "Zg==Zm9v", "=Zm9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Base64::decode(bad).has_value());
    }
}

TEST(Utf8Test, TellsWellFormedFromIllFormed) {
    for (const char* good : {"", "plain", "牧场", "🐑", "\xc2\x80", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "nul\0"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(Utf8::isValid(good));
    }
    // Bytes that begin a valid sequence but are cut short share one replacement, as E7 89 does.
    // Where the second byte is already impossible, as in E0 80 AF, each byte gets its own.
    const std::pair<const char*, const char*> repairs[] = {
        {"\xff", "\xEF\xBF\xBD"},                                       // never a UTF-8 byte
        {"a\x80z", "a\xEF\xBF\xBDz"},                                   // a stray continuation
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // overlong "/"
        {"\xe0\x80\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong, three bytes
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // a surrogate
        {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
        {"\xe7\x89", "\xEF\xBF\xBD"},                                   // cut short: one replacement
        {"\xe7\x89z", "\xEF\xBF\xBDz"},
        {"\xf0\x9f\x90", "\xEF\xBF\xBD"},
    };
    for (const auto& [bad, repaired] : repairs) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Utf8::isValid(bad));
        EXPECT_EQ(Utf8::repaired(bad), repaired);
        EXPECT_TRUE(Utf8::isValid(Utf8::repaired(bad)));
    }
    EXPECT_EQ(Utf8::repaired("牧场"), "牧场");
}

} // namespace
} // namespace fernlow::platform
