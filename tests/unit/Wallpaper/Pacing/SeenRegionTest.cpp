/*
 * Checks how the uncovered parts of a display become the one pixel rectangle that a trickling pace
 * draws. The parts come in points with y growing downwards; they are scaled, enclosed in a single
 * rectangle, widened to whole pixels and cut to the drawable. No value means there is no partial
 * region, either because the pace is not a trickle or because nothing usable is left.
 */
#include "Wallpaper/Pacing/SeenRegion.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Rect = SeenRegion::Rect;
using Region = DrawRegion;

TEST(SeenRegionTest, ATricklingMeadowDrawsTheSeenCellsInWholePixels) {
    // With 25 rows a cell is 43.2 points high, so most row edges fall between pixels and test the
    // rounding.
    const double row = 1080.0 / 25;
    const double column = 1920.0 / 40;
    struct Case {
        const char* name;
        std::vector<Rect> uncovered;
        float scale;
        std::optional<Region> region;
    };
    // The middle cell spans 518.4 to 561.6 downwards, which widens to 518 and 562, hence a height
    // of 44. At scale 2 the top strip ends at 86.4 and takes 87 pixels.
    const std::vector<Case> cases = {
        {"top strip", {{0, 0, 1920, row}}, 1, Region{0, 0, 1920, 44}},
        {"top strip at scale 2", {{0, 0, 1920, row}}, 2, Region{0, 0, 3840, 87}},
        {"bottom strip", {{0, 24 * row, 1920, row}}, 1, Region{0, 1036, 1920, 44}},
        {"left column", {{0, 0, column, 1080}}, 1, Region{0, 0, 48, 1080}},
        // Two strips apart are drawn as the one rectangle around both.
        {"top and bottom", {{0, 0, 1920, row}, {0, 24 * row, 1920, row}}, 1, Region{0, 0, 1920, 1080}},
        {"top strip and left column", {{0, 0, 1920, row}, {0, row, column, 24 * row}}, 1, Region{0, 0, 1920, 1080}},
        {"a cell in the middle", {{20 * column, 12 * row, column, row}}, 1, Region{960, 518, 48, 44}},
        {"nothing seen", {}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drawable grows with the scale while the uncovered parts stay in points.
        const int width = static_cast<int>(1920 * c.scale);
        const int height = static_cast<int>(1080 * c.scale);
        std::optional<Region> region = SeenRegion::of(Pace::trickle(), c.uncovered, c.scale, width, height);
        EXPECT_EQ(region, c.region);
    }
}

TEST(SeenRegionTest, ARunningOrStoppedMeadowDrawsEverythingAndPartsStayInside) {
    const std::vector<Rect> strip = {{0, 0, 1920, 43.2}};
    EXPECT_EQ(SeenRegion::of(Pace::running(30, 60), strip, 1, 1920, 1080), std::nullopt);
    EXPECT_EQ(SeenRegion::of(Pace::stopped(), strip, 1, 1920, 1080), std::nullopt);
    // A rectangle reaching past the drawable is cut to it; one wholly outside is nothing.
    EXPECT_EQ(SeenRegion::of(Pace::trickle(), {{1900, -10, 100, 50}}, 1, 1920, 1080), (Region{1900, 0, 20, 40}));
    EXPECT_EQ(SeenRegion::of(Pace::trickle(), {{2000, 0, 100, 50}}, 1, 1920, 1080), std::nullopt);
    // A scale of zero leaves no pixels to draw and gives no value.
    EXPECT_EQ(SeenRegion::of(Pace::trickle(), strip, 0, 1920, 1080), std::nullopt);
}

} // namespace
} // namespace fernlow::wallpaper
