#pragma once

#include "Scene/Ring/RingLayout.h"
#include "Scene/Ring/SheepChoice.h"
#include "Wallpaper/Ring/RingLabels.h"

#include <functional>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {

// The state the sheep ring shares with its view: the items and their placement, where the title capsules go, the
// phase of the animation and the highlighted item. Each change carries the spring that animates it, and the view
// follows it through onChange. Offsets are from the view's centre with y down. Main thread only.
class SheepRingModel {
public:
    using Point = scene::RingLayout::Point;
    using Rect = scene::RingLayout::Rect;
    using Choice = scene::SheepChoice;

    struct Phase {
        enum class Kind { leaving, gathered, open };
        Kind kind = Kind::gathered;
        // The chosen item of a leaving ring, if any.
        std::optional<Choice> chosen;

        static Phase leaving(std::optional<Choice> chosen) { return {Kind::leaving, std::move(chosen)}; }
        static Phase gathered() { return {Kind::gathered, std::nullopt}; }
        static Phase open() { return {Kind::open, std::nullopt}; }

        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // A spring as its response (seconds for one period of the undamped motion) and its damping fraction.
    struct Spring {
        double response = 0.3;
        double damping = 0.8;
    };

    // Where one drop wants to be: its offset, its scale (0 folded away), whether its glyph shows and whether it is
    // tinted.
    struct Pose {
        Point offset;
        double scale = 0;
        bool visible = false;
        bool tinted = false;
    };

    SheepRingModel(std::vector<Choice> choices, const scene::RingLayout& layout, double base, Point home,
                   double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid,
                   const RingLabels::Measure& measure);

    const std::vector<Choice> choices;
    const double radius;
    const double base;
    const bool whole;
    const double spacing;
    const scene::RingLayout::Angles angles;
    const scene::RingLayout::Angles radii;
    // The sheep's offset from the ring's centre.
    const Point home;
    const RingLabels::Offsets labels;

    const Phase& phase() const { return phase_; }
    const std::optional<Choice>& highlighted() const { return highlighted_; }
    // Each change calls onChange with its spring, also when the value stays.
    void setPhase(Phase phase, Spring spring);
    void setHighlighted(std::optional<Choice> choice, Spring spring);

    double angle(const Choice& choice) const;
    double distance(const Choice& choice) const;
    // The drop of an item in the current phase and highlight.
    Pose pose(const Choice& choice) const;
    // The label's place, when one shows (open, with an item highlighted).
    std::optional<Point> labelOffset() const;

    // The drop's diameter at scale 1.
    static double dropSize(const Choice& choice) { return choice.isLarge() ? 48 : 42; }

    std::function<void(Spring)> onChange;

private:
    Phase phase_ = Phase::gathered();
    std::optional<Choice> highlighted_;
};

} // namespace fernlow::wallpaper
