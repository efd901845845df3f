/*
 * Feeds typed or pasted text to the parser and checks that it yields a six-digit code, the token
 * of an invitation link, or nothing. Each test runs a table of texts through parse(), which fixes
 * the host, and prints the text of a failing case.
 */
#include "App/Circle/PairingInputParser.h"

#include <gtest/gtest.h>

#include <string>

namespace fernlow::app {
namespace {

const std::string host = "fernlow.app";
// Forty lowercase hexadecimal digits; refusal cases below change the length or the case.
const std::string token = "0123456789abcdef0123456789abcdef01234567";

std::optional<BrindoInput> parse(const std::string& text) { return BrindoInput::parse(text, host); }

TEST(PairingInputParser, SixAsciiDigitsAreACodeHoweverSpacedOrHyphenated) {
    // Spaces, tabs, line breaks and hyphens are dropped before the digits are counted, and so are
    // a no-break space (U+00A0) and a line separator (U+2028) at the ends.
    const std::string codes[] = {"123456", "  123456\n", "123 456", "1-2-3-4-5-6", "12\t34 56", "\u00a0123456\u2028"};
    for (const std::string& text : codes) {
        auto input = parse(text);
        ASSERT_TRUE(input) << text;
        EXPECT_EQ(*input, (BrindoInput{BrindoInput::Kind::code, "123456"})) << text;
    }
    // Five or seven digits fail on the count. Full-width digits are not ASCII, and an en dash or
    // em dash does not pass as a hyphen.
    const std::string refused[] = {"",        "  \n ",   "12345",     "1234567",
                                   "12345a",  "１２３４５６", "123\u2013456", "123—456"};
    for (const std::string& text : refused) EXPECT_FALSE(parse(text)) << text;
}

TEST(PairingInputParser, AnInvitationLinkToTheAccountPageGivesItsToken) {
    // The slash before # is optional, and a language segment such as en or zh-hans may precede
    // account.
    const std::string links[] = {
        "https://fernlow.app/account/#invite=" + token,
        "https://fernlow.app/account#invite=" + token,
        "https://fernlow.app/en/account/#invite=" + token,
        "https://fernlow.app/zh-hans/account/#invite=" + token,
        "  https://fernlow.app/account/#invite=" + token + "\n",
    };
    for (const std::string& text : links) {
        auto input = parse(text);
        ASSERT_TRUE(input) << text;
        EXPECT_EQ(*input, (BrindoInput{BrindoInput::Kind::link, token})) << text;
    }
}

TEST(PairingInputParser, EveryOtherLinkIsRefused) {
    std::string upperToken = token;
    // The length stays 40, so upper case is the sole reason for refusal.
    upperToken[0] = 'A';
    upperToken[39] = 'F';
    // The host must match as a whole, so fernlow.app.evil.example fails, and even the default port
    // 443 or an empty query is too much. The token must fill the rest of the text: 39 or 41 digits
    // or a trailing &x are refused.
    const std::string refused[] = {
        "https://fernlow.app/ZH/account/#invite=" + token,
        "https://fernlow.app/account/more/#invite=" + token,
        "https://fernlow.app/word/account/#invite=" + token,
        "https://fernlow.app/account/#invite=" + upperToken,
        "https://fernlow.app/account/#invite=" + token.substr(1),
        "https://fernlow.app/account/#invite=" + token + "0",
        "https://fernlow.app/account/#invite=" + token + "&x",
        "http://fernlow.app/account/#invite=" + token,
        "HTTPS://fernlow.app/account/#invite=" + token,
        "https://fernlow.app:443/account/#invite=" + token,
        "https://fernlow.app/account/?#invite=" + token,
        "https://fernlow.app/account/?a=1#invite=" + token,
        "https://me@fernlow.app/account/#invite=" + token,
        "https://me:pw@fernlow.app/account/#invite=" + token,
        "https://evil.example/account/#invite=" + token,
        "https://fernlow.app.evil.example/account/#invite=" + token,
        "https://fernlow.app/account/ #invite=" + token,
        "https://fernlow.app/account/",
        "https://fernlow.app/account/#",
        "fernlow.app/account/#invite=" + token,
    };
    for (const std::string& text : refused) EXPECT_FALSE(parse(text)) << text;
}

} // namespace
} // namespace fernlow::app
