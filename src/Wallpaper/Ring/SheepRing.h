#pragma once

#include "Platform/RunLoop.h"
#include "Scene/Ring/RingLayout.h"
#include "Scene/Ring/SheepChoice.h"
#include "Wallpaper/Ring/SheepRingModel.h"

#include <algorithm>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace fernlow::wallpaper {

class SheepRingView;

// The press-and-hold action menu of a sheep: a ring of glass drops that springs out of the sheep, follows the
// pointer while the user drags towards an item, shows the highlighted item's title and flies away when an item is
// chosen or the ring is dismissed. Its host owns the pointer and the scene's menu; the ring answers which item a
// point selects. A dismissed ring is not used again.
//
// Points are the hosting view's, y up (the host flips the scene's y-down points before they reach the ring).
// Main thread only.
class SheepRing {
public:
    using Point = scene::RingLayout::Point;
    using Rect = scene::RingLayout::Rect;
    using Choice = scene::SheepChoice;

    // "WENDLE_RING_SLOW" as a number, 1 when absent or not a number, never below 1: every duration of the ring is
    // multiplied by it. Read once.
    static double slow();
    // The radius a ring around a sheep of this half-width wants.
    static double baseRadius(double sheepHalf) { return std::clamp(sheepHalf * 1.1 + 38, 64.0, 92.0); }
    // A drop's reach for the pointer.
    static double hitRadius(const Choice& choice) { return choice.isLarge() ? 32 : 29; }
    // Within this distance of the press a drag has not begun.
    static constexpr double dragStart = 5;

    // Lays the ring out and shows it in `in` (directly above `above` when given). Without a view the ring still
    // answers where its items are. The drops spring out on the loop's next turn.
    SheepRing(std::vector<Choice> choices, Point sheep, double sheepHalf, const Rect& safe,
              const std::vector<Rect>& avoid, QWidget* in, QWidget* above,
              platform::RunLoop& loop = platform::RunLoop::main());
    ~SheepRing();
    SheepRing(const SheepRing&) = delete;
    SheepRing& operator=(const SheepRing&) = delete;

    // The sheep's point.
    const Point origin;
    // Where the opening press began, set by the host.
    std::optional<Point> pressOrigin;
    const scene::RingLayout layout;
    const Point center;
    const double radius;
    const std::vector<Choice> choices;
    // Around the sheep no release or drag selects anything.
    const double deadZone;

    const SheepRingModel& model() const { return *model_; }
    // The view while it is shown; null once removed.
    SheepRingView* view() const;

    std::optional<Choice> highlighted() const { return model_->highlighted(); }
    void setHighlighted(const std::optional<Choice>& choice);

    // The item whose drop is under the point.
    std::optional<Choice> choiceAt(Point point) const;
    // The item a press dragged to the point aims at: by position, else (on a ring, not an arch) by direction.
    std::optional<Choice> choiceForDrag(Point point) const;
    // A release here leaves the ring open for clicking.
    bool releasedInPlace(Point point) const;

    // Animates the ring away and removes its view 0.4 x slow seconds later, even when the ring is gone by then.
    void dismiss(const std::optional<Choice>& choice);
    // Removes the view at once.
    void remove();
    bool isDismissed() const { return dismissed_; }

private:
    platform::RunLoop& loop_;
    std::shared_ptr<SheepRingModel> model_;
    // The view, tracked so that it is known once Qt deletes it with its parent.
    struct ViewHandle;
    std::unique_ptr<ViewHandle> view_;
    bool dismissed_ = false;
};

} // namespace fernlow::wallpaper
