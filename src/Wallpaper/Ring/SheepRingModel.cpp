/*
 * Holds the ring's state and turns it into target poses. The constructor copies the layout and
 * computes the labels once; of the ring's data, the phase and the highlight change after that. The
 * setters store first and call onChange second, so a listener that asks for a pose or the label's
 * place inside the callback gets the new state. The poses are end points; the spring passed along
 * tells the listener how to get there.
 */
#include "Wallpaper/Ring/SheepRingModel.h"

#include <cmath>
#include <numbers>

namespace fernlow::wallpaper {

SheepRingModel::SheepRingModel(std::vector<Choice> items, const scene::RingLayout& layout, double baseRadius,
                               Point sheepOffset, double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid,
                               const RingLabels::Measure& measure)
    : choices(std::move(items)), radius(layout.radius), base(baseRadius), whole(layout.whole),
      spacing(layout.spacing), angles(layout.angles), radii(layout.radii), home(sheepOffset),
      labels(RingLabels::place(choices, layout, sheepOffset, sheepHalf, safe, avoid, measure)) {}

void SheepRingModel::setPhase(Phase phase, Spring spring) {
    phase_ = std::move(phase);
    if (onChange) onChange(spring);
}

void SheepRingModel::setHighlighted(std::optional<Choice> choice, Spring spring) {
    highlighted_ = std::move(choice);
    if (onChange) onChange(spring);
}

double SheepRingModel::angle(const Choice& choice) const {
    auto found = angles.find(choice);
    return found != angles.end() ? found->second : choice.angle();
}

double SheepRingModel::distance(const Choice& choice) const {
    auto found = radii.find(choice);
    return found != radii.end() ? found->second : radius;
}

SheepRingModel::Pose SheepRingModel::pose(const Choice& choice) const {
    constexpr double pi = std::numbers::pi;
    // Starts folded and hidden. Gathered and leaving set just the offset and keep scale 0, so even
    // the chosen drop shrinks while it travels outward.
    Pose pose;
    double g = distance(choice);
    switch (phase_.kind) {
    case Phase::Kind::gathered: pose.offset = home; break;
    case Phase::Kind::leaving:
        if (phase_.chosen == choice) {
            double a = angle(choice);
            pose.offset = {1.05 * g * std::cos(a), -1.05 * g * std::sin(a)};
            // The cloud floats up and away, as the sheep goes back to the clouds.
            if (choice == Choice::cloud()) pose.offset.y -= 30;
        } else {
            pose.offset = home;
        }
        break;
    case Phase::Kind::open: {
        double m = angle(choice);
        if (radii.empty() && highlighted_ && *highlighted_ != choice && radius > 0) {
            // Neighbours lean away from the highlighted drop to make room for it.
            double w = m - angle(*highlighted_);
            if (whole) {
                // The short way round counts: angles of -3.0 and 3.0 give w = -6.0, which becomes
                // 0.28.
                if (w > pi) w -= 2 * pi;
                if (w < -pi) w += 2 * pi;
            }
            // The lean fades to 0 at 2.25 spacings: a drop one spacing away has a reach of 0.56,
            // two spacings away 0.11. Dividing by the radius below turns a length into an angle;
            // with a base of 82 the nearer one moves about 8.7 along the circle.
            double reach = spacing > 0 ? std::max(0.0, 1 - std::fabs(w) / (2.25 * spacing)) : 0;
            double push = base * 0.19 / radius * reach;
            m += w > 0 ? push : -push;
        }
        bool lit = highlighted_ == choice;
        double d = lit ? 1.05 * g : g;
        pose.offset = {d * std::cos(m), -d * std::sin(m)};
        // 1.2 times dropSize matches the radii RingLabels reserves: 42 across gives 25.2, and 48
        // gives 28.8.
        pose.scale = lit ? 1.2 : (highlighted_ ? 0.92 : 1);
        pose.visible = true;
        pose.tinted = lit;
        break;
    }
    }
    return pose;
}

std::optional<SheepRingModel::Point> SheepRingModel::labelOffset() const {
    if (phase_.kind != Phase::Kind::open || !highlighted_) return std::nullopt;
    auto found = labels.find(*highlighted_);
    return found != labels.end() ? found->second : Point{};
}

} // namespace fernlow::wallpaper
