/*
 * Checks that a sign-in URL is taken in one exact form only and that each hand-off gets a verifier
 * of its own. The launch comes out of the URL unchanged while the verifier is drawn at random, so
 * two hand-offs from one URL share the first and differ in the second.
 */
#include "App/Account/DesktopHandoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fernlow::app {
namespace {

const std::string launch = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

bool isLowerHex64(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(DesktopHandoff, TakesOnlyTheSignInUrlWithSixtyFourLowercaseDigits) {
    std::optional<DesktopHandoff> handoff = DesktopHandoff::make("com.quorrin.fernlow://signin/" + launch);
    ASSERT_TRUE(handoff);
    EXPECT_EQ(handoff->launch, launch);
    EXPECT_TRUE(isLowerHex64(handoff->verifier));

    std::string upper = launch;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    // Each entry breaks one thing: letter case, a length of 63 or 65, something after the digits,
    // the host, the scheme, or a digit outside hex. Nothing is trimmed or lower-cased first,
    // unlike a typed e-mail address.
    const std::string refused[] = {
        "com.quorrin.fernlow://signin/" + upper,
        "com.quorrin.fernlow://signin/" + launch.substr(1),
        "com.quorrin.fernlow://signin/" + launch + "0",
        "com.quorrin.fernlow://signin/" + launch + "?x=1",
        "com.quorrin.fernlow://signin/" + launch + "/",
        "com.quorrin.fernlow://signin/",
        "com.quorrin.fernlow://signup/" + launch,
        "COM.QUORRIN.FERNLOW://signin/" + launch,
        "https://example.org/signin/" + launch,
        " com.quorrin.fernlow://signin/" + launch,
        "com.quorrin.fernlow://signin/" + launch.substr(0, 63) + "g",
    };
    for (const std::string& url : refused) {
        EXPECT_FALSE(DesktopHandoff::make(url)) << url;
        // isSignIn() has to agree with make(), or a URL could be claimed as a sign-in and then
        // yield no hand-off.
        EXPECT_FALSE(DesktopHandoff::isSignIn(url)) << url;
    }
}

TEST(DesktopHandoff, DrawsAFreshVerifierForEveryHandoff) {
    std::optional<DesktopHandoff> first = DesktopHandoff::make("com.quorrin.fernlow://signin/" + launch);
    std::optional<DesktopHandoff> second = DesktopHandoff::make("com.quorrin.fernlow://signin/" + launch);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->verifier, second->verifier);
    EXPECT_EQ(first->launch, second->launch);
}

} // namespace
} // namespace fernlow::app
