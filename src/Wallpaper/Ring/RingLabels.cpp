/*
 * Computes a place for every item's title capsule in one go. The host's y-up rectangles are
 * brought into the ring's y-down frame, each item's candidate centres are derived from its
 * measured title, and the first candidate that passes is taken. Three passes relax the tests in
 * turn, so a candidate that meets the strict tests beats all those that need a looser pass. The
 * radii and the 1.05 factor have to match the poses SheepRingModel gives the drops.
 */
#include "Wallpaper/Ring/RingLabels.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

namespace {

using Point = RingLabels::Point;
using Rect = RingLabels::Rect;

bool overlaps(const Rect& a, const Rect& b) {
    // Strict comparisons: rectangles that merely share an edge do not overlap.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool holds(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// Zero for a point inside.
double gap(Point p, const Rect& r) {
    // Each axis gives the distance outside the rectangle, or 0 within its span. A point 3 to the
    // left and 4 above has a gap of 5.
    double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
    double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
    return std::hypot(dx, dy);
}

} // namespace

RingLabels::Offsets RingLabels::place(const std::vector<scene::SheepChoice>& choices, const scene::RingLayout& layout,
                                      Point home, double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid,
                                      const Measure& measure) {
    const Point c = layout.center;
    // The host's rectangles, y up, in the ring's frame: origin at its centre, y down.
    auto local = [c](const Rect& r) { return Rect{r.minX() - c.x, c.y - r.maxY(), r.width, r.height}; };
    // The flip turns a top edge into minY: with the centre at y 100, a rectangle from 120 to 150
    // becomes -50 to -20.
    const Rect area = local(safe);
    std::vector<Rect> obstacles;
    for (const Rect& r : avoid) {
        Rect o = local(r);
        // Grown by 4 on every side, so a capsule keeps that distance from an avoided area.
        obstacles.push_back({o.x - 4, o.y - 4, o.width + 8, o.height + 8});
    }
    const Rect sheep{home.x - sheepHalf, home.y - 0.75 * sheepHalf, 2 * sheepHalf, 1.5 * sheepHalf};
    std::vector<Point> resting;
    for (const scene::SheepChoice& o : choices) {
        double a = layout.angle(o), r = layout.distance(o);
        resting.push_back({r * std::cos(a), -r * std::sin(a)});
    }

    Offsets labels;
    for (std::size_t index = 0; index < choices.size(); ++index) {
        const scene::SheepChoice& choice = choices[index];
        double a = layout.angle(choice), g = layout.distance(choice);
        Point text = measure(choice.title());
        // Padding around the text: a title measured as 80.3 by 16 gives a capsule of 103 by 26.
        double w = std::ceil(text.x) + 22, h = std::ceil(text.y) + 10;
        double J = w / 2, H = h / 2;
        Point D{1.05 * g * std::cos(a), -1.05 * g * std::sin(a)};
        double E = highlightedRadius(choice);
        // A capsule corner offset by k on both axes lies about 1.02 E + 2.8 from the drop's
        // centre, just over the E + 2 that the test below demands.
        double k = 0.72 * E + 2;

        double G = 1.05 * g + E + 12;
        Point outward{G * std::cos(a), -G * std::sin(a)};
        if (std::cos(a) > 0.5) outward.x += 34;
        if (std::cos(a) < -0.5) outward.x -= 34;
        if (std::fabs(std::sin(a)) > 0.9) outward.y += -4 * std::sin(a);
        const Point candidates[9] = {
            outward,
            {D.x, D.y - E - 6 - H},
            {D.x, D.y + E + 6 + H},
            {D.x + E + 6 + J, D.y},
            {D.x - E - 6 - J, D.y},
            {D.x + k + J, D.y - k - H},
            {D.x - k - J, D.y - k - H},
            {D.x + k + J, D.y + k + H},
            {D.x - k - J, D.y + k + H},
        };
        auto clamped = [&](Point p) {
            // std::clamp needs a lower bound no higher than the upper one, so an axis on which the
            // capsule is larger than the area is left alone.
            if (w <= area.width) p.x = std::clamp(p.x, area.minX() + J, area.maxX() - J);
            if (area.height >= h) p.y = std::clamp(p.y, area.minY() + H, area.maxY() - H);
            return p;
        };
        std::vector<Point> tries;
        for (Point p : candidates) tries.push_back(clamped(p));
        for (Point p : candidates) tries.push_back(p);

        auto passes = [&](Point p, int pass) {
            Rect capsule{p.x - J, p.y - H, w, h};
            if (!holds(area, capsule)) return false;
            for (const Rect& o : obstacles) {
                if (overlaps(o, capsule)) return false;
            }
            // Pushing a candidate inside the area can slide it onto its own drop, which is refused
            // in every pass.
            if (gap(D, capsule) < E + 2) return false;
            if (pass == 0 && overlaps(sheep, capsule)) return false;
            if (pass < 2) {
                for (std::size_t other = 0; other < choices.size(); ++other) {
                    if (other == index) continue;
                    if (gap(resting[other], capsule) < otherClearance(choices[other])) return false;
                }
            }
            return true;
        };
        std::optional<Point> found;
        // Pass 0 applies every test, pass 1 ignores the sheep, pass 2 also ignores the other
        // drops. The area, the avoided rectangles and the item's own drop count in all three.
        for (int pass = 0; pass < 3 && !found; ++pass) {
            for (Point p : tries) {
                if (passes(p, pass)) {
                    found = p;
                    break;
                }
            }
        }
        labels[choice] = found ? *found : clamped(outward);
    }
    return labels;
}

} // namespace fernlow::wallpaper
