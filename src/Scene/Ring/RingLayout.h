#pragma once

#include "Platform/DesktopProbe.h"
#include "Scene/Ring/SheepChoice.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace fernlow::scene {

// Where the items of a ring go around a point: a pressed sheep, or a cluster of dew drops. The plain ring centred on
// the point with every item in its own direction is taken when it fits; otherwise nearby centres and larger radii are
// searched for a whole ring or a fan along the free part of the circle that stays inside the safe area, out of the
// areas to avoid and clear of the sheep, at the lowest cost (short distances, even spacing, nothing in the way);
// then a shallow arch beside the sheep when the ring holds the note; and last the plain ring pushed inside the safe
// area. Computed once when a ring opens.
//
// Points, rectangles and radii are points of the hosting view with y up; angles are radians counter-clockwise
// from +x.
struct RingLayout {
    using Point = platform::DesktopProbe::Point;
    using Rect = platform::DesktopProbe::Rect;
    using Angles = std::unordered_map<SheepChoice, double, SheepChoiceHash>;

    // A drop's radius at its highlighted size: how far items keep inside the safe area and off the avoided areas.
    static constexpr double margin = 28.8;

    // The centre of the ring, not necessarily the sheep.
    Point center;
    // For a shallow arch, the largest item distance.
    double radius = 0;
    // The direction of each item from the centre.
    Angles angles;
    // Items all around at their own directions; false for a fan or an arch.
    bool whole = true;
    // The angular step between neighbours: pi/3 for whole rings and arches, a fan's own step.
    double spacing = 0;
    // Per-item distances from the centre; empty except for a shallow arch.
    Angles radii;

    // The list never holds one item twice; a duplicate stops the program. `sheepHalf` is half the sheep's width
    // on screen, `base` the radius the caller wants.
    static RingLayout make(const std::vector<SheepChoice>& choices, Point sheep, double sheepHalf, double base,
                           const Rect& safe, const std::vector<Rect>& avoid);

    // "WENDLE_RING_LAYOUT" is "shift": no search, the plain ring is only moved inside the safe area. Read once.
    static bool oldWay();

    // The item's direction (its own when the layout has none) and distance (the ring's radius when it has none).
    double angle(const SheepChoice& choice) const;
    double distance(const SheepChoice& choice) const;
    Point point(const SheepChoice& choice) const;

    // The plain ring pushed inside the safe area, clear of avoided areas that cover its bottom.
    static RingLayout shifted(const RingLayout& layout, const Rect& safe, const std::vector<Rect>& avoid);
    // An arch of the items beside the sheep, or none when the safe area is too narrow for it.
    static std::optional<RingLayout> shallowFan(const std::vector<SheepChoice>& choices, Point sheep,
                                                double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid);

    struct Fan {
        Angles angles;
        double spacing = 0;
    };
    // The items along an arc of `length` radians from `start`, nearest their own directions; none when they do not
    // fit 62 points apart.
    static std::optional<Fan> fan(const std::vector<SheepChoice>& choices, double start, double length, double radius,
                                  double base);
};

} // namespace fernlow::scene
