/*
 * Checks how much of a display application windows cover, what pace follows from it, and whether a
 * point on the screen shows the desktop. Coverage is counted on a grid of 40 by 25 cells: window
 * edges are rounded to cell lines and the fraction is the covered cells out of 1000, which
 * PaceRule turns into running, trickling or stopped. Questions about a point go through the probe
 * to the window there and then to its record, and some answers are kept by window id for a while.
 * The probe and the clock are scripted, so failures and the passing of time are up to the test.
 */
#include "Wallpaper/Pacing/DesktopCoverage.h"
#include "Wallpaper/Pacing/PaceRule.h"

#include "Platform/ManualClock.h"
#include "Platform/ScriptedDesktopProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::wallpaper {
namespace {

using platform::DesktopProbe;
using Window = DesktopProbe::Window;
using Rect = DesktopProbe::Rect;
using Layer = DesktopProbe::Layer;

constexpr std::int64_t ownPid = 4242;
constexpr std::int64_t otherPid = 77;

// A 1440 x 900 display has square cells of 36 points.
const Rect mainDisplay{0, 0, 1440, 900};
const Rect rightDisplay{1440, 0, 1440, 900};

// Opaque, on the normal layer and owned by another process: with these fields only its size
// decides whether it covers.
Window appWindow(DesktopProbe::WindowId id, Rect bounds) {
    return Window{id, Layer::normal, otherPid, 1.0, bounds};
}

Window desktopWindow(DesktopProbe::WindowId id, Rect bounds, std::int64_t pid = otherPid) {
    return Window{id, Layer::desktop, pid, 1.0, bounds};
}

class DesktopCoverageTest : public ::testing::Test {
protected:
    DesktopCoverageTest() {
        probe.setProcessId(ownPid);
        probe.setScreens({{1, mainDisplay, true, "DP-1"}, {2, rightDisplay, false, "DP-2"}});
    }

    std::map<std::uint32_t, float> fractions(std::vector<Window> windows, std::vector<std::uint32_t> displays = {1}) {
        probe.setWindows(std::move(windows));
        return coverage.coveredFractions(displays);
    }

    platform::ScriptedDesktopProbe probe;
    platform::ManualClock clock{0, 100};
    // Built from the probe and the clock, so it has to stay declared after them.
    DesktopCoverage coverage{probe, clock};
};

TEST_F(DesktopCoverageTest, StripAtTheTopLeavesTheFirstRowSoTheDisplayTrickles) {
    // 25 / 36 + 0.5 rounds down to row 1: 24 of 25 rows are covered.
    auto result = fractions({appWindow(10, {0, 25, 1440, 875})});
    // Indexing a map adds a zero for a missing key, so the entry's presence is checked before its
    // value is read.
    ASSERT_EQ(result.count(1), 1u);
    EXPECT_EQ(result[1], 0.96f);

    PaceRule::FrameRates rates{30, 60, false};
    EXPECT_EQ(PaceRule::pace(true, result[1], rates), Pace::trickle());
}

TEST_F(DesktopCoverageTest, WhichWindowsCover) {
    struct Case {
        const char* name;
        Window window;
        bool covers;
    };
    // Well over the size limit, so in the cases that use it the field named in the text decides.
    const Rect big{100, 100, 800, 600};
    const double nan = std::nan("");
    // A window covers only if it is more than 120 points both ways and its alpha is above 0.95.
    // Missing facts don't all fall the same way: an unknown alpha or owner still covers, an
    // unknown layer or unknown bounds does not. Not-a-number makes the direction of the alpha test
    // matter, since it compares false with everything: rejecting on "at most 0.95" lets it
    // through, accepting on "above 0.95" would not.
    const Case cases[] = {
        {"an opaque application window", appWindow(1, big), true},
        {"exactly 120 wide", appWindow(1, {0, 0, 120, 600}), false},
        {"exactly 120 tall", appWindow(1, {0, 0, 600, 120}), false},
        {"121 by 121", appWindow(1, {0, 0, 121, 121}), true},
        {"alpha 0.95", {1, Layer::normal, otherPid, 0.95, big}, false},
        {"alpha 0.96", {1, Layer::normal, otherPid, 0.96, big}, true},
        {"alpha absent", {1, Layer::normal, otherPid, std::nullopt, big}, true},
        {"alpha not a number", {1, Layer::normal, otherPid, nan, big}, true},
        {"this process", {1, Layer::normal, ownPid, 1.0, big}, false},
        {"owner unknown", {1, Layer::normal, std::nullopt, 1.0, big}, true},
        {"layer absent", {1, std::nullopt, otherPid, 1.0, big}, false},
        {"floating layer", {1, Layer::floating, otherPid, 1.0, big}, false},
        {"dock layer", {1, Layer::dock, otherPid, 1.0, big}, false},
        {"desktop layer", desktopWindow(1, big), false},
        {"bounds absent", {1, Layer::normal, otherPid, 1.0, std::nullopt}, false},
        {"bounds not finite", appWindow(1, {nan, 0, 800, 600}), false},
        {"negative size", appWindow(1, {900, 700, -800, -600}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopCoverage::covers(c.window, ownPid), c.covers) << c.name;
    }
}

TEST_F(DesktopCoverageTest, ManySmallWindowsCoverNothing) {
    std::vector<Window> palettes;
    for (int i = 0; i < 200; ++i) {
        // Windows of one row lie 8 * 7 = 56 points apart and the rows 110, both less than 120, so
        // together they form an almost unbroken sheet. The size limit is applied to each window
        // alone, before any cells are marked.
        palettes.push_back(appWindow(100 + i, {i * 7.0, (i % 8) * 110.0, 120, 120}));
    }
    EXPECT_EQ(fractions(palettes)[1], 0.0f);
}

TEST_F(DesktopCoverageTest, EdgesRoundToTheNearestCellLine) {
    struct Case {
        const char* name;
        Rect window;
        float fraction;
    };
    const Case cases[] = {
        // Ten full columns, then three tenths into the eleventh: ten columns of 25 cells.
        {"right edge 0.3 into a cell", {0, 0, 36 * 10.3, 900}, 0.25f},
        {"right edge 0.6 into a cell", {0, 0, 36 * 10.6, 900}, 0.275f},
        {"left edge 0.4 into a cell", {36 * 5.4, 0, 1440 - 36 * 5.4, 900}, 0.875f},
        {"left edge 0.6 into a cell", {36 * 5.6, 0, 1440 - 36 * 5.6, 900}, 0.85f},
        {"entirely off the display", {-2000, 0, 1000, 900}, 0.0f},
        {"larger than the display", {-100, -100, 2000, 2000}, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fractions({appWindow(1, c.window)})[1], c.fraction) << c.name;
    }
}

TEST_F(DesktopCoverageTest, AWindowAcrossTwoDisplaysCoversItsPartOfEach) {
    // The window runs from 1080 to 1800. On the first display that is columns 30 to 39, on the
    // second, which starts at 1440, columns 0 to 9: 250 cells of each.
    auto result = fractions({appWindow(1, {1080, 0, 720, 900})}, {1, 2});
    EXPECT_EQ(result[1], 0.25f);
    EXPECT_EQ(result[2], 0.25f);
}

TEST_F(DesktopCoverageTest, OverlappingWindowsCountEachCellOnce) {
    // Columns 0 to 19 and 10 to 29 make 30 different columns, so 0.75; adding up the two windows
    // would give 1.
    auto result = fractions({appWindow(1, {0, 0, 720, 900}), appWindow(2, {360, 0, 720, 900})});
    EXPECT_EQ(result[1], 0.75f);
}

TEST_F(DesktopCoverageTest, ThresholdsHoldAtTheirLowerBoundThroughTheGrid) {
    // Rows 1 to 24 are full (960 cells); the first row adds as many cells as the case needs.
    struct Case {
        int firstRowCells;
        Pace pace;
    };
    PaceRule::FrameRates rates{30, 60, false};
    // 960 + 25 cells is 0.985, the lowest fraction that stops; 984 cells still trickle.
    const Case cases[] = {{25, Pace::stopped()}, {24, Pace::trickle()}};
    for (const Case& c : cases) {
        // The second window is 200 points tall although one row is wanted, because a 36-point one
        // would be too small to count. Its lower part falls on cells the first window already
        // covers.
        auto result = fractions({appWindow(1, {0, 36, 1440, 864}), appWindow(2, {0, 0, 36.0 * c.firstRowCells, 200})});
        EXPECT_EQ(PaceRule::pace(true, result[1], rates), c.pace) << c.firstRowCells;
    }
    // 860 cells: 21 full rows and 20 cells of the next trickle; one cell fewer runs.
    for (int cells : {20, 19}) {
        // The first window fills 21 * 40 = 840 cells, and the second adds its columns in the next
        // row: 860 cells trickle, 859 run.
        auto result = fractions({appWindow(1, {0, 0, 1440, 36 * 21}), appWindow(2, {0, 0, 36.0 * cells, 36 * 22})});
        Pace expected = cells == 20 ? Pace::trickle() : Pace::running(30, 60);
        EXPECT_EQ(PaceRule::pace(true, result[1], rates), expected) << cells;
    }
}

TEST_F(DesktopCoverageTest, UnreadableListOrNoDisplaysGiveAnEmptyMap) {
    probe.setWindows({appWindow(1, mainDisplay)});
    EXPECT_TRUE(coverage.coveredFractions({}).empty());
    // With no display to measure, the window list is not even read.
    EXPECT_EQ(probe.windowListReads(), 0);

    probe.setListUnreadable(true);
    // An empty map rather than zeros, so an unreadable list can't be mistaken for a bare desktop.
    EXPECT_TRUE(coverage.coveredFractions({1, 2}).empty());
}

TEST_F(DesktopCoverageTest, DisplaysWithoutAreaOrNotConnectedGetNoEntry) {
    probe.setScreens({{1, mainDisplay, true, "DP-1"}, {3, {0, 0, 0, 900}, false, "ghost"}});
    auto result = fractions({appWindow(1, mainDisplay)}, {1, 3, 9});
    // Display 3 has no width and 9 is not among the screens; neither may appear as a zero. The
    // size is compared before the map is indexed, because indexing could add an entry.
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(result[1], 1.0f);
}

TEST_F(DesktopCoverageTest, ScreenPointsFlipAroundThePrimaryDisplay) {
    const Rect primary{200, 100, 1440, 900};
    // Screen points count up from the primary's bottom edge, global ones down from the top: y =
    // 100 + 900 - 890 = 110, and x just gains the primary's 200.
    EXPECT_EQ(DesktopCoverage::globalPoint({10, 890}, primary), (DesktopProbe::Point{210, 110}));
    EXPECT_EQ(DesktopCoverage::globalPoint({0, 0}, primary), (DesktopProbe::Point{200, 1000}));
}

TEST_F(DesktopCoverageTest, WhatIsTheDesktopUnderAPoint) {
    struct Case {
        const char* name;
        std::vector<Window> windows;
        bool desktop;
    };
    const Rect all = mainDisplay;
    // Another process's window is desktop only on the desktop layer. This process's own windows
    // count as desktop too, except on the normal and pop-up menu layers. The frontmost window
    // decides, so an application window hides the desktop window listed after it.
    const Case cases[] = {
        {"nothing at all", {}, true},
        {"the desktop's own window", {desktopWindow(1, all)}, true},
        {"our meadow window", {Window{1, Layer::desktop, ownPid, 1.0, all}}, true},
        {"our panel above the icons", {Window{1, Layer::desktopIcon + 1, ownPid, 1.0, all}}, true},
        {"our ring panel", {Window{1, Layer::floating, ownPid, 1.0, all}}, true},
        // Its close button and gear must get the clicks, not the click catcher over a sheep behind it.
        {"our main window", {Window{1, Layer::normal, ownPid, 1.0, all}}, false},
        {"our menu", {Window{1, Layer::popUpMenu, ownPid, 1.0, all}}, false},
        {"another application", {appWindow(1, all), desktopWindow(2, all)}, false},
        {"another application's small panel", {Window{1, Layer::floating, otherPid, 1.0, all}}, false},
        {"a window with no layer", {Window{1, std::nullopt, otherPid, 1.0, all}}, false},
    };
    for (const Case& c : cases) {
        // The cases reuse window id 1, so without the wait below an answer kept from the case
        // before would be returned for a different window.
        probe.setWindows(c.windows);
        clock.advance(10); // past the cache
        EXPECT_EQ(coverage.isDesktop({500, 500}), c.desktop) << c.name;
    }
}

TEST_F(DesktopCoverageTest, FailuresUnderAPointReadAsAnotherWindow) {
    probe.setWindows({desktopWindow(1, mainDisplay)});
    probe.setRecordUnreadable(1);
    EXPECT_FALSE(coverage.isDesktop({500, 500}));

    // A failed query differs from finding no window: the latter is the desktop, the former is not.
    probe.setPointQueriesFail(true);
    EXPECT_FALSE(coverage.isDesktopAtGlobal({500, 500}));
}

TEST_F(DesktopCoverageTest, AnswersAreKeptPerWindowForThreeSeconds) {
    probe.setWindows({appWindow(1, {0, 0, 720, 900}), desktopWindow(2, mainDisplay)});
    EXPECT_FALSE(coverage.isDesktopAtGlobal({100, 100}));
    EXPECT_TRUE(coverage.isDesktopAtGlobal({1000, 100}));
    EXPECT_EQ(probe.recordReads(), 2);

    // The window turned into something else, but the kept answer still holds for a while.
    probe.setWindows({desktopWindow(1, {0, 0, 720, 900}), desktopWindow(2, mainDisplay)});
    // Exactly three seconds is still within the limit.
    clock.advance(3);
    EXPECT_FALSE(coverage.isDesktopAtGlobal({100, 100}));
    EXPECT_TRUE(coverage.isDesktopAtGlobal({1000, 100}));
    EXPECT_EQ(probe.recordReads(), 2);
    // The window under the point is looked up on all four calls; only what its record said is
    // kept.
    EXPECT_EQ(probe.pointQueries(), 4);

    clock.advance(0.5);
    // Now 3.5 seconds after the first reading. The use at three seconds did not renew the answer,
    // so the record of window 1 is read again.
    EXPECT_TRUE(coverage.isDesktopAtGlobal({100, 100}));
    EXPECT_EQ(probe.recordReads(), 3);
}

TEST_F(DesktopCoverageTest, DragImagesAreLookedThrough) {
    auto dragImage = [](DesktopProbe::WindowId id) {
        return Window{id, Layer::dragging, otherPid, 0.8, Rect{400, 400, 200, 200}};
    };
    struct Case {
        const char* name;
        std::vector<Window> windows;
        bool desktop;
    };
    // Up to three drag images are looked through; a fourth ends the search as another window. What
    // lies beneath is judged by the same rules as without a drag, and nothing beneath is the
    // desktop.
    const Case cases[] = {
        {"a drag image over the desktop", {dragImage(1), desktopWindow(2, mainDisplay)}, true},
        {"a drag image over nothing", {dragImage(1)}, true},
        {"a drag image over another window", {dragImage(1), appWindow(2, mainDisplay)}, false},
        {"a drag image over our meadow", {dragImage(1), Window{2, Layer::desktop, ownPid, 1.0, mainDisplay}}, true},
        {"a drag image over our main window", {dragImage(1), Window{2, Layer::normal, ownPid, 1.0, mainDisplay}},
         false},
        {"three drag images over the desktop",
         {dragImage(1), dragImage(2), dragImage(3), desktopWindow(4, mainDisplay)},
         true},
        {"four drag images", {dragImage(1), dragImage(2), dragImage(3), dragImage(4), desktopWindow(5, mainDisplay)},
         false},
        {"a screen-saver window is not a drag image",
         {Window{1, Layer::screenSaver, otherPid, 1.0, mainDisplay}, desktopWindow(2, mainDisplay)},
         false},
    };
    for (const Case& c : cases) {
        // The clock stands still here, although window 2 is the desktop in one case and an
        // application in another, so this query must not answer from what was kept for an id.
        probe.setWindows(c.windows);
        EXPECT_EQ(coverage.isDesktopUnderDragAtGlobal({500, 500}), c.desktop) << c.name;
    }
}

TEST_F(DesktopCoverageTest, ADragImageWhoseRecordCannotBeReadIsAnotherWindow) {
    probe.setWindows({Window{1, Layer::dragging, otherPid, 0.8, mainDisplay}, desktopWindow(2, mainDisplay)});
    probe.setRecordUnreadable(1);
    // Without its record the window can't be recognised as a drag image, so it is not looked
    // through, even with the desktop right behind it.
    EXPECT_FALSE(coverage.isDesktopUnderDrag({500, 500}));
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

// A maximised window beside the desktop's panels, on a 1920 x 1080 display (cells of 48 x 43.2 points): how much
// stays uncovered, where, and whether the meadow trickles or stops.
TEST(DesktopCoverageRegionTest, PanelsOfEveryHeightAndPlaceLeaveTheirStripUncovered) {
    const DesktopProbe::Rect display{0, 0, 1920, 1080};
    const double row = 1080.0 / 25;
    const double column = 1920.0 / 40;
    struct Case {
        const char* name;
        DesktopProbe::Rect window;
        float fraction;
        std::vector<DesktopProbe::Rect> uncovered;
        Pace::Kind pace;
    };
    // Panel heights round to whole rows: 27 / 43.2 = 0.63 and 48 / 43.2 = 1.11 both leave one row,
    // 70 / 43.2 = 1.62 leaves two, 10 / 43.2 = 0.23 none. With a top panel and a left dock, the
    // full-width row comes first and the column starts below it, so the rectangles don't overlap;
    // 24 * 39 = 936 cells are covered.
    const std::vector<Case> cases = {
        {"27 px top panel", {0, 27, 1920, 1053}, 0.96f, {{0, 0, 1920, row}}, Pace::Kind::trickle},
        {"48 px top panel", {0, 48, 1920, 1032}, 0.96f, {{0, 0, 1920, row}}, Pace::Kind::trickle},
        {"70 px top panel", {0, 70, 1920, 1010}, 0.92f, {{0, 0, 1920, 2 * row}}, Pace::Kind::trickle},
        {"27 px bottom panel", {0, 0, 1920, 1053}, 0.96f, {{0, 24 * row, 1920, row}}, Pace::Kind::trickle},
        {"64 px dock on the left", {64, 0, 1856, 1080}, 0.975f, {{0, 0, column, 1080}}, Pace::Kind::trickle},
        {"64 px dock on the right", {0, 0, 1856, 1080}, 0.975f, {{39 * column, 0, column, 1080}},
         Pace::Kind::trickle},
        {"27 px panels at top and bottom", {0, 27, 1920, 1026}, 0.92f,
         {{0, 0, 1920, row}, {0, 24 * row, 1920, row}}, Pace::Kind::trickle},
        {"top panel and left dock", {64, 27, 1856, 1053}, 0.936f, {{0, 0, 1920, row}, {0, row, column, 24 * row}},
         Pace::Kind::trickle},
        {"a 10 px bar is too thin to leave a cell", {0, 10, 1920, 1070}, 1.0f, {}, Pace::Kind::stopped},
    };
    const PaceRule::FrameRates rates{30, 60, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DesktopCoverage::Coverage> measured = DesktopCoverage::measure(display, {c.window});
        ASSERT_TRUE(measured);
        EXPECT_NEAR(measured->fraction, c.fraction, 1e-6);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(measured->uncovered.size(), c.uncovered.size());
        for (std::size_t i = 0; i < c.uncovered.size(); ++i) {
            EXPECT_NEAR(measured->uncovered[i].x, c.uncovered[i].x, 1e-9);
            EXPECT_NEAR(measured->uncovered[i].y, c.uncovered[i].y, 1e-9);
            EXPECT_NEAR(measured->uncovered[i].width, c.uncovered[i].width, 1e-9);
            EXPECT_NEAR(measured->uncovered[i].height, c.uncovered[i].height, 1e-9);
        }
        EXPECT_EQ(PaceRule::pace(true, measured->fraction, rates).kind(), c.pace);
    }
}

TEST(DesktopCoverageRegionTest, AnUncoveredDisplayIsOneRectangleAndTheFractionsAgree) {
    const DesktopProbe::Rect display{1920, 0, 1920, 1080};
    std::optional<DesktopCoverage::Coverage> bare = DesktopCoverage::measure(display, {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->fraction, 0.0f);
    ASSERT_EQ(bare->uncovered.size(), 1u);
    // In the display's own points, whatever its place on the desktop.
    EXPECT_EQ(bare->uncovered[0], (DesktopProbe::Rect{0, 0, 1920, 1080}));

    // Windows are given in desktop coordinates, unlike the uncovered rectangles. The first begins
    // 80 points into the display and takes columns 2 to 13 and rows 2 to 13, 144 cells.
    const std::vector<DesktopProbe::Rect> windows = {{2000, 100, 600, 500}, {3000, 700, 500, 300}};
    EXPECT_EQ(DesktopCoverage::measure(display, windows)->fraction, DesktopCoverage::coveredFraction(display, windows));
    // A display without width yields no measurement at all, not a fraction of zero.
    EXPECT_FALSE(DesktopCoverage::measure({0, 0, 0, 1080}, windows));
}

} // namespace
} // namespace fernlow::wallpaper
