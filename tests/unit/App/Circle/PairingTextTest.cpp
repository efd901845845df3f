/*
 * Runs codes and invitation links through a single table and compares the whole optional result,
 * so a refusal is a row that expects nullopt.
 */
#include "App/Circle/PairingInputParser.h"

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

TEST(PairingText, ReadsCodesAndWebsiteInvitationLinksOnly) {
    // The letter c is a hexadecimal digit, so 40 of them form a valid token. The rows with 40
    // capitals or 39 letters break just the case or just the length.
    const std::string token(40, 'c');
    const std::string link = "https://fernlow.app/account#invite=" + token;
    struct Case {
        std::string text;
        std::optional<BrindoInput> read;
    };
    // In the first row the spaces, hyphen and line break fall away and 123456 remains. The
    // settings row has a good host and token, so its path alone causes the refusal.
    const Case cases[] = {
        {" 12 34-56\n", BrindoInput{BrindoInput::Kind::code, "123456"}},
        {"1234567", std::nullopt},
        {"１２３４５６", std::nullopt},
        {"12a456", std::nullopt},
        {link, BrindoInput{BrindoInput::Kind::link, token}},
        {"  " + link + "\n", BrindoInput{BrindoInput::Kind::link, token}},
        {"https://fernlow.app/zh-hans/account/#invite=" + token, BrindoInput{BrindoInput::Kind::link, token}},
        {"https://fernlow.app/en/account#invite=" + token, BrindoInput{BrindoInput::Kind::link, token}},
        {"http://fernlow.app/account#invite=" + token, std::nullopt},
        {"https://evil.example/account#invite=" + token, std::nullopt},
        {"https://user@fernlow.app/account#invite=" + token, std::nullopt},
        {"https://fernlow.app:8443/account#invite=" + token, std::nullopt},
        {"https://fernlow.app/account?x=1#invite=" + token, std::nullopt},
        {"https://fernlow.app/account", std::nullopt},
        {"https://fernlow.app/account#invite=" + std::string(40, 'C'), std::nullopt},
        {"https://fernlow.app/account#invite=" + std::string(39, 'c'), std::nullopt},
        {"https://fernlow.app/settings#invite=" + token, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(BrindoInput::parse(c.text, "fernlow.app"), c.read) << c.text;
}

} // namespace
} // namespace fernlow::app
