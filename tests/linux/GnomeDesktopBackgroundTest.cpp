/*
 * Checks that quoting a string and parsing it back gives the same text, and that malformed quoted
 * text is refused.
 */
#include "Platform/Qt/GnomeDesktopBackground.h"

#include <gtest/gtest.h>

namespace fernlow::platform {
namespace {

TEST(GnomeDesktopBackgroundTest, StringsRoundTripThroughGsettingsTextForm) {
    for (const std::string text : {"file:///home/ann/lake.jpg", "file:///home/o'neil/a b.jpg", "back\\slash", ""}) {
        const std::string quoted = GnomeDesktopBackground::quoted(text);
        EXPECT_EQ(GnomeDesktopBackground::parseString(quoted), text) << quoted;
    }
    // gsettings prints a string with a single quote inside double quotes.
    EXPECT_EQ(GnomeDesktopBackground::parseString("\"file:///o'neil.jpg\""), "file:///o'neil.jpg");
    // In the last case the backslash escapes the final quote, so the string is never closed.
    for (const char* broken : {"", "'", "'open", "plain", "'a'b'", "'trailing\\'"}) {
        EXPECT_FALSE(GnomeDesktopBackground::parseString(broken)) << broken;
    }
}

} // namespace
} // namespace fernlow::platform
