/*
 * Checks two static helpers of the desktop probe: the number derived from an output's name, and
 * rectangle overlap, which has no value when no area is shared.
 */
#include "Platform/DesktopProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::platform {
namespace {

using Rect = DesktopProbe::Rect;

TEST(DesktopProbeTest, DisplayNumbersAreTheFnv1aHashOfTheOutputName) {
    EXPECT_EQ(DesktopProbe::displayNumberFor(""), 2166136261u);
    // FNV-1a xors each byte in before it multiplies; the reverse order would give other values
    // here.
    EXPECT_EQ(DesktopProbe::displayNumberFor("a"), 0xe40c292cu);
    EXPECT_EQ(DesktopProbe::displayNumberFor("foobar"), 0xbf9cf968u);
    EXPECT_NE(DesktopProbe::displayNumberFor("DP-1"), DesktopProbe::displayNumberFor("DP-2"));
}

TEST(DesktopProbeTest, RectangleIntersections) {
    const Rect a{0, 0, 100, 100};
    EXPECT_EQ(a.intersection({50, 50, 100, 100}), (Rect{50, 50, 50, 50}));
    EXPECT_EQ(a.intersection({10, 10, 20, 20}), (Rect{10, 10, 20, 20}));
    // Touching edges share no area.
    EXPECT_EQ(a.intersection({100, 0, 50, 50}), std::nullopt);
    EXPECT_EQ(a.intersection({0, 200, 50, 50}), std::nullopt);
    // A NaN edge or a negative width gives no value, not a rectangle of meaningless size.
    EXPECT_EQ(a.intersection({std::nan(""), 0, 50, 50}), std::nullopt);
    EXPECT_EQ(a.intersection({0, 0, -5, 50}), std::nullopt);
}

} // namespace
} // namespace fernlow::platform
