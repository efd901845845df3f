#pragma once

#include "Scene/Ring/RingLayout.h"
#include "Scene/Ring/SheepChoice.h"

#include <functional>
#include <string>
#include <vector>

namespace fernlow::wallpaper {

// Where the title capsule of each ring item goes when that item is highlighted: beside its enlarged drop, inside the
// safe area, off the avoided areas, off the sheep and off the other drops. Nine places around the drop are tried,
// first pushed inside the safe area and then as they are; the sheep and then the other drops stop counting when
// nothing fits, and with nothing at all the capsule goes outward, pushed inside.
class RingLabels {
public:
    using Point = scene::RingLayout::Point;
    using Rect = scene::RingLayout::Rect;
    // The width and height (as x and y) of a title in the label's font.
    using Measure = std::function<Point(const std::string& text)>;
    // Offsets of the capsules' centres from the ring's centre, x right and y down.
    using Offsets = std::unordered_map<scene::SheepChoice, Point, scene::SheepChoiceHash>;

    // The radius of a highlighted drop, and how far a capsule keeps from another drop's centre.
    static double highlightedRadius(const scene::SheepChoice& choice) { return choice.isLarge() ? 28.8 : 25.2; }
    static double otherClearance(const scene::SheepChoice& choice) { return choice.isLarge() ? 24.08 : 21.32; }

    // `home` is the sheep's offset from the ring's centre (y down); `safe` and `avoid` are the host's, y up.
    static Offsets place(const std::vector<scene::SheepChoice>& choices, const scene::RingLayout& layout, Point home,
                         double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid, const Measure& measure);
};

} // namespace fernlow::wallpaper
