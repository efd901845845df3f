// Where the title capsule of a highlighted item goes.

#include "Wallpaper/Ring/RingLabels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::wallpaper {
namespace {

using scene::RingLayout;
using scene::SheepChoice;
using Point = RingLabels::Point;
using Rect = RingLabels::Rect;

// Every title is 8 points a character and 15 high.
const RingLabels::Measure measure = [](const std::string& text) {
    return Point{8.0 * static_cast<double>(text.size()), 15};
};

const std::vector<SheepChoice> items = SheepChoice::ring(true, std::nullopt, true);

struct Box {
    double minX, minY, maxX, maxY;
};

Box capsule(const SheepChoice& item, Point at) {
    double w = std::ceil(8.0 * static_cast<double>(item.title().size())) + 22, h = 25;
    return {at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2};
}

double gap(Point p, const Box& b) {
    double dx = std::max({b.minX - p.x, 0.0, p.x - b.maxX});
    double dy = std::max({b.minY - p.y, 0.0, p.y - b.maxY});
    return std::hypot(dx, dy);
}

TEST(RingLabels, AnEmptyRingHasNoLabels) {
    RingLayout layout = RingLayout::make({}, {500, 500}, 30, 71, {0, 0, 1000, 1000}, {});
    EXPECT_TRUE(RingLabels::place({}, layout, {0, 0}, 30, {0, 0, 1000, 1000}, {}, measure).empty());
}

TEST(RingLabels, WithRoomEveryLabelClearsItsDropTheSheepAndTheOtherDrops) {
    const Rect safe{0, 0, 1000, 1000};
    RingLayout layout = RingLayout::make(items, {500, 500}, 30, 71, safe, {});
    RingLabels::Offsets labels = RingLabels::place(items, layout, {0, 0}, 30, safe, {}, measure);
    ASSERT_EQ(labels.size(), items.size());
    const Box sheep{-30, -22.5, 30, 22.5};
    for (const SheepChoice& item : items) {
        SCOPED_TRACE(describe(item));
        Box box = capsule(item, labels.at(item));
        double a = layout.angle(item), g = layout.distance(item);
        Point drop{1.05 * g * std::cos(a), -1.05 * g * std::sin(a)};
        EXPECT_GE(gap(drop, box), RingLabels::highlightedRadius(item) + 2);
        EXPECT_FALSE(box.minX < sheep.maxX && sheep.minX < box.maxX && box.minY < sheep.maxY && sheep.minY < box.maxY);
        for (const SheepChoice& other : items) {
            if (other == item) continue;
            double oa = layout.angle(other), og = layout.distance(other);
            EXPECT_GE(gap({og * std::cos(oa), -og * std::sin(oa)}, box), RingLabels::otherClearance(other));
        }
    }
}

TEST(RingLabels, ALabelKeepsOffAnAvoidedAreaAndInsideTheSafeArea) {
    const Rect safe{0, 0, 1000, 1000};
    RingLayout layout = RingLayout::make(items, {500, 500}, 30, 71, safe, {});
    // The cloud's outward place is straight above the ring; cover it.
    const Rect over{420, 580, 160, 80};
    RingLabels::Offsets labels = RingLabels::place(items, layout, {0, 0}, 30, safe, {over}, measure);
    Box box = capsule(SheepChoice::cloud(), labels.at(SheepChoice::cloud()));
    // The area in the ring's frame (origin at the centre, y down), grown by 4.
    const Box area{420 - 500 - 4, 500 - 660 - 4, 580 - 500 + 4, 500 - 580 + 4};
    EXPECT_FALSE(box.minX < area.maxX && area.minX < box.maxX && box.minY < area.maxY && area.minY < box.maxY);
    EXPECT_GE(box.minX, -500);
    EXPECT_LE(box.maxX, 500);
}

TEST(RingLabels, ASafeAreaNarrowerThanTheCapsuleFallsBackOutwardClampedInYOnly) {
    const Rect wide{0, 0, 1000, 1000};
    RingLayout layout = RingLayout::make(items, {500, 500}, 30, 71, wide, {});
    // 20 points wide around the centre, 100 high below it: nothing fits, so the outward place is taken.
    const Rect narrow{490, 300, 20, 100};
    RingLabels::Offsets labels = RingLabels::place(items, layout, {0, 0}, 30, narrow, {}, measure);
    const SheepChoice cloud = SheepChoice::cloud();
    double outward = 1.05 * 71 + 28.8 + 12;
    Point at = labels.at(cloud);
    EXPECT_NEAR(at.x, 0, 1e-9) << "x is not clamped into a strip narrower than the capsule";
    // Local safe y runs from 500 - 400 = 100 to 200; the cloud points up (y -outward - 4) and is clamped to 112.5.
    EXPECT_NE(at.y, -outward - 4);
    EXPECT_DOUBLE_EQ(at.y, 100 + 12.5);
}

} // namespace
} // namespace fernlow::wallpaper
