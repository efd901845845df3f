// Where a ring's items go: the plain ring when it fits, else a searched ring or fan that keeps inside the safe area
// and off the avoided areas, else an arch beside the sheep, else the plain ring pushed inside.

#include "Scene/Ring/RingLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace fernlow::scene {
namespace {

using Mood = circle::CircleMember::Mood;
using Point = RingLayout::Point;
using Rect = RingLayout::Rect;
constexpr double pi = std::numbers::pi;

// The safe area starts at 6 on both axes, so it runs to x 1434 and y 862. Every distance to an
// edge in these tests is measured from those values, with y growing upwards.
const Rect screen{6, 6, 1428, 856};
// The six items here are what the fan's five gaps and the arch of six below count on.
const std::vector<SheepChoice> meadowRing = SheepChoice::ring(true, std::nullopt, true);

// A negative `by` grows the rectangle instead. `expectClear` uses both signs: the safe area
// shrinks by the margin and an avoided area grows by it, so one point test on a drop's centre
// covers both.
Rect inset(const Rect& r, double by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// Every item's highlighted drop keeps inside the safe area and off the avoided areas.
void expectClear(const RingLayout& layout, const std::vector<SheepChoice>& items, const Rect& safe,
                 const std::vector<Rect>& avoid) {
    for (const SheepChoice& item : items) {
        SCOPED_TRACE(describe(item));
        // A highlighted drop sits at 1.05 times its item's distance, so the check is made there
        // and not at the resting place. At a radius of 71 that is 74.55 points from the centre.
        double a = layout.angle(item), r = 1.05 * layout.distance(item);
        Point p{layout.center.x + r * std::cos(a), layout.center.y + r * std::sin(a)};
        EXPECT_TRUE(inset(safe, RingLayout::margin).contains(p)) << p.x << ", " << p.y;
        for (const Rect& area : avoid) EXPECT_FALSE(inset(area, -RingLayout::margin).contains(p));
    }
}

// With nothing to place, the centre and radius come back as given, even though (20, 20) is too
// near the corner for a ring with items.
TEST(RingLayout, AnEmptyListIsThePlainRing) {
    RingLayout layout = RingLayout::make({}, {20, 20}, 30, 71, screen, {});
    EXPECT_EQ(layout.center, (Point{20, 20}));
    EXPECT_EQ(layout.radius, 71);
    EXPECT_TRUE(layout.whole);
    EXPECT_DOUBLE_EQ(layout.spacing, pi / 3);
    EXPECT_TRUE(layout.angles.empty());
    EXPECT_TRUE(layout.radii.empty());
}

TEST(RingLayout, ASheepWithRoomAllRoundGetsThePlainRing) {
    RingLayout layout = RingLayout::make(meadowRing, {720, 450}, 30, 71, screen, {});
    EXPECT_EQ(layout.center, (Point{720, 450}));
    EXPECT_EQ(layout.radius, 71);
    EXPECT_TRUE(layout.whole);
    ASSERT_EQ(layout.angles.size(), meadowRing.size());
    // The comparison is exact because a plain ring keeps each item's own direction; only a fan or
    // a searched ring may hand out others.
    for (const SheepChoice& item : meadowRing) EXPECT_EQ(layout.angles.at(item), item.angle());
    EXPECT_TRUE(layout.radii.empty());
}

TEST(RingLayout, ASheepAtAnEdgeGetsARingOrFanInsideTheSafeArea) {
    // The sheep stand 12 to 24 points inside the nearest edge: four at the middles of the sides,
    // then two in opposite corners, where two edges limit the ring at once.
    const Point places[] = {{720, 30}, {720, 850}, {20, 450}, {1420, 450}, {30, 30}, {1410, 840}};
    for (Point sheep : places) {
        SCOPED_TRACE(std::to_string(sheep.x) + ", " + std::to_string(sheep.y));
        RingLayout layout = RingLayout::make(meadowRing, sheep, 30, 71, screen, {});
        // A whole ring is still a valid answer if it was moved or enlarged. Only the combination
        // of all three plain values is ruled out.
        EXPECT_FALSE(layout.whole && layout.center == sheep && layout.radius == 71) << "the plain ring does not fit";
        // Separate distances per item belong to the arch, so an empty map shows that the search
        // itself found a place.
        EXPECT_TRUE(layout.radii.empty());
        EXPECT_GE(layout.radius, 71);
        // The search may widen the ring up to 1.8 times the base radius, here 127.8 points; the
        // small term only absorbs rounding.
        EXPECT_LE(layout.radius, 1.8 * 71 + 1e-9);
        expectClear(layout, meadowRing, screen, {});
    }
}

TEST(RingLayout, TheSearchKeepsOffAnAvoidedArea) {
    // A panel in the top right corner, the sheep just below it.
    const Rect panel{1200, 780, 234, 82};
    // The screen's edges alone would allow the plain ring here. The panel rules it out: the cloud,
    // straight up, would be highlighted at y 740 + 74.55 = 814.55, above the panel's lower edge at
    // 780.
    RingLayout layout = RingLayout::make(meadowRing, {1300, 740}, 30, 71, screen, {panel});
    expectClear(layout, meadowRing, screen, {panel});
}

TEST(RingLayout, AFanSpacesItsItemsAlongTheFreeArc) {
    // The arguments after the items are the arc's start and end, the fan's radius and the base
    // radius. The end margin is a length scaled by the base radius and turned into an angle at the
    // fan's radius: 71 * 0.19 / 120, about 0.112 radians. Six items leave five gaps, so the
    // spacing is about 0.583.
    std::optional<RingLayout::Fan> fan = RingLayout::fan(meadowRing, 0, pi, 120, 71);
    ASSERT_TRUE(fan);
    double edge = 71 * 0.19 / 120;
    EXPECT_NEAR(fan->spacing, (pi - 2 * edge) / 5, 1e-12);
    for (const auto& [item, angle] : fan->angles) {
        EXPECT_GE(angle, edge - 1e-12);
        EXPECT_LE(angle, pi - edge + 1e-12);
    }
    // Sorted by their own directions, the cloud (up) lands between the hop and the heart.
    EXPECT_LT(fan->angles.at(SheepChoice::mood(Mood::happy)), fan->angles.at(SheepChoice::cloud()));
    EXPECT_LT(fan->angles.at(SheepChoice::cloud()), fan->angles.at(SheepChoice::mood(Mood::missing)));
}

TEST(RingLayout, AFanOfOneIsAllowedButCrowdedItemsGiveNone) {
    // At radius 80 and base radius 64 each end margin is 64 * 0.19 / 80 = 0.152 radians, so an arc
    // of 0.5 has 0.196 left. That holds one item, but three would stand 0.098 radians, or about 8
    // points, apart. An arc of 0.1 is shorter than the 0.304 of both margins.
    EXPECT_TRUE(RingLayout::fan({SheepChoice::note()}, 0, 0.5, 80, 64));
    EXPECT_FALSE(RingLayout::fan({SheepChoice::note(), SheepChoice::cloud(), SheepChoice::wake()}, 0, 0.5, 80, 64));
    EXPECT_FALSE(RingLayout::fan({}, 0, pi, 80, 64));
    EXPECT_FALSE(RingLayout::fan({SheepChoice::note()}, 0, 0.1, 80, 64)) << "shorter than its two end margins";
}

TEST(RingLayout, AStripTooLowForAnyRingGetsAnArchWhenTheNoteIsThere) {
    const Rect strip{0, 0, 600, 90};
    RingLayout layout = RingLayout::make(meadowRing, {300, 45}, 30, 71, strip, {});
    EXPECT_FALSE(layout.whole);
    EXPECT_DOUBLE_EQ(layout.spacing, pi / 3);
    ASSERT_EQ(layout.radii.size(), meadowRing.size());
    double largest = 0;
    for (const auto& [item, r] : layout.radii) largest = std::max(largest, r);
    // On an arch the items differ in distance, and `radius` reports the farthest one.
    EXPECT_EQ(layout.radius, largest);
    // Left to right by the cosine of their own directions: note and heart, sleep and cloud, run and hop.
    EXPECT_LT(layout.point(SheepChoice::mood(Mood::missing)).x, layout.point(SheepChoice::cloud()).x);
    EXPECT_LT(layout.point(SheepChoice::cloud()).x, layout.point(SheepChoice::mood(Mood::busy)).x);
}

TEST(RingLayout, WithoutTheNoteOrRoomForAnArchThePlainRingIsPushedInside) {
    const Rect strip{0, 0, 600, 90};
    std::vector<SheepChoice> noNote = {SheepChoice::cloud(), SheepChoice::mood(Mood::happy),
                                       SheepChoice::mood(Mood::tired)};
    // The sheep is 20 points from the left edge, so the centre has to move to x 74.55 + 34.8 =
    // 109.35. Moving in y would take twice that, 218.7 points, and the strip has 90, so y stays at
    // the sheep.
    RingLayout layout = RingLayout::make(noNote, {20, 45}, 30, 71, strip, {});
    EXPECT_TRUE(layout.whole);
    EXPECT_TRUE(layout.radii.empty());
    // The strip is too low to move in y; in x the centre keeps 1.05 r + 34.8 from the edges.
    EXPECT_DOUBLE_EQ(layout.center.x, 71 * 1.05 + 34.8);
    EXPECT_EQ(layout.center.y, 45);

    // At 200 points wide the strip is also too short for the arch, so even a list with the note
    // ends at the plain ring.
    const Rect narrow{0, 0, 200, 90};
    RingLayout pushed = RingLayout::make(meadowRing, {20, 45}, 30, 71, narrow, {});
    EXPECT_TRUE(pushed.whole) << "an arch of six needs 350 points";
}

TEST(RingLayout, ShiftingSkipsAnAreaThatCoversTheBottom) {
    RingLayout plain{{100, 20}, 71, {}, true, pi / 3, {}};
    // The area fills the bottom 60 points over the full width, so the lowest allowed centre is
    // counted from its upper edge: 60 + 109.35 = 169.35. In x the centre moves only from 100 to
    // 109.35.
    RingLayout moved = RingLayout::shifted(plain, {0, 0, 1000, 800}, {{0, 0, 1000, 60}});
    EXPECT_DOUBLE_EQ(moved.center.y, 60 + 71 * 1.05 + 34.8);
    EXPECT_DOUBLE_EQ(moved.center.x, 71 * 1.05 + 34.8);
}

TEST(RingLayout, TheOldWayOnlyShiftsThePlainRing) {
    setenv("WENDLE_RING_LAYOUT", "shift", 1);
    // The switch is read once per process, so the test can only check the old way if nothing has
    // read it before; otherwise it is skipped and does not fail.
    if (!RingLayout::oldWay()) GTEST_SKIP() << "the switch was read before this test set it";
    // The same sheep gets a searched ring or fan in the edge test above. Here the ring keeps its
    // radius and only rises until its centre is 109.35 above the safe area's lower edge, at y
    // 115.35.
    RingLayout layout = RingLayout::make(meadowRing, {720, 30}, 30, 71, screen, {});
    EXPECT_TRUE(layout.whole);
    EXPECT_EQ(layout.radius, 71);
    EXPECT_DOUBLE_EQ(layout.center.y, 6 + 71 * 1.05 + 34.8);
}

TEST(RingLayoutDeathTest, AnItemListedTwiceIsAProgrammingError) {
    // The statement runs in a child process, so its abort does not end the test program, and the
    // error text has to contain the quoted word.
    EXPECT_DEATH(RingLayout::make({SheepChoice::note(), SheepChoice::note()}, {0, 0}, 30, 71, screen, {}),
                 "twice");
}

} // namespace
} // namespace fernlow::scene
