/*
 * Checks how a target in scene coordinates, with y down from the top of its screen, becomes a
 * panel rectangle in screen points with y upwards. The target is grown by four points, flipped and
 * moved to its screen, clipped, and widened to whole points. There is no value when nothing is
 * left or the input is no proper rectangle.
 */
#include "Wallpaper/Pointer/PanelRect.h"

#include <gtest/gtest.h>

#include <limits>

namespace fernlow::wallpaper {
namespace {

using Rect = ScreenInfo::Rect;

TEST(PanelRectTest, TargetGrownByFourPointsAndClippedToItsScreen) {
    const Rect main{0, 0, 1440, 900};
    // A screen to the right of the main one whose top is 180 points above the main screen's.
    const Rect side{1440, -100, 1920, 1180};
    struct Case {
        const char* name;
        Rect screen;
        scene::ScreenRect target;
        Rect expected;
    };
    // On the side screen the top lies at -100 + 1180 = 1080, so y = 1080 - 234 = 846 and x = 1440
    // + 96 = 1536. Past the right edge, 1426 to 1454 is cut at 1440, which leaves 14.
    const Case cases[] = {
        // Scene y grows downwards from the top: y = 900 - (230 + 4).
        {"inside", main, {{100, 200}, {140, 230}}, {96, 666, 48, 38}},
        {"fractional edges widen to whole points", main, {{100.25f, 200.5f}, {139.5f, 229.75f}}, {96, 666, 48, 38}},
        {"past the left and top edges", main, {{-10, -6}, {20, 30}}, {0, 866, 24, 34}},
        {"past the right and bottom edges", main, {{1430, 880}, {1450, 905}}, {1426, 0, 14, 24}},
        {"on another screen", side, {{100, 200}, {140, 230}}, {1536, 846, 48, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Rect> rect = PanelRect::around(c.target, c.screen);
        // Stops the test here, as the next line reads the value.
        ASSERT_TRUE(rect.has_value());
        EXPECT_EQ(*rect, c.expected);
    }
}

TEST(PanelRectTest, NothingWhenNoneOfItIsOnTheScreen) {
    const Rect main{0, 0, 1440, 900};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        scene::ScreenRect target;
    };
    // The margin alone must not bring a panel onto the screen: 1444 - 4 = 1440 only touches the
    // right edge and leaves no width.
    const Case cases[] = {
        {"left of the screen", {{-60, 100}, {-20, 140}}},
        {"below the screen", {{100, 920}, {140, 960}}},
        {"touching the right edge from outside", {{1444, 100}, {1480, 140}}},
        {"not a number", {{nan, 100}, {140, 140}}},
        {"endless", {{0, 0}, {inf, 140}}},
        {"turned inside out", {{140, 140}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PanelRect::around(c.target, main).has_value());
    }
}

TEST(PanelRectTest, IntegralHoldsTheRectangle) {
    // Low edges round down and high edges up: 0.5 to 1.5 becomes 0 to 2, and -0.5 to 0.5 becomes
    // -1 to 1.
    EXPECT_EQ(PanelRect::integral({0.5, -0.5, 1, 1}), (Rect{0, -1, 2, 2}));
    EXPECT_EQ(PanelRect::integral({3, 4, 5, 6}), (Rect{3, 4, 5, 6}));
    // A rectangle without width loses its origin and height too.
    EXPECT_EQ(PanelRect::integral({3, 4, 0, 6}), Rect{});
}

} // namespace
} // namespace fernlow::wallpaper
