/*
 * Runs one ring from its appearance to its removal and maps pointer positions to items. The
 * constructor fixes the geometry, builds the shared model and, given a host widget, a view on it;
 * a posted task then moves the model from gathered to open. Highlighting and dismissal go through
 * the model, with springs stretched by slow(). Hit tests read the layout's resting points, not the
 * animated poses, so answers do not shift as drops lean or grow. The widget is held through a
 * guarded pointer because its Qt parent may delete it first.
 */
#include "Wallpaper/Ring/SheepRing.h"

#include "Wallpaper/Ring/SheepRingView.h"

#include <QPointer>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace fernlow::wallpaper {

struct SheepRing::ViewHandle {
    QPointer<SheepRingView> view;
};

namespace {

double distance(SheepRing::Point a, SheepRing::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double deadZoneOf(const scene::RingLayout& layout, const std::vector<scene::SheepChoice>& choices,
                  SheepRing::Point sheep, double base) {
    // The large start value loses to any real distance. With a base of 82 and the nearest drop 70
    // away, the zone is 0.38 * 70 = 26.6.
    double nearest = choices.empty() ? layout.radius : 1e300;
    for (const auto& choice : choices) nearest = std::min(nearest, distance(sheep, layout.point(choice)));
    return 0.38 * std::min(base, nearest);
}

} // namespace

double SheepRing::slow() {
    static const double factor = [] {
        const char* text = std::getenv("WENDLE_RING_SLOW");
        if (!text) return 1.0;
        double value = 0;
        const char* end = text + std::strlen(text);
        auto [stop, error] = std::from_chars(text, end, value);
        // The whole text has to be one finite number: 2.5 counts, 2x gives 1, and 0.5 is raised to
        // 1 below.
        if (error != std::errc() || stop != end || !std::isfinite(value)) return 1.0;
        return std::max(value, 1.0);
    }();
    return factor;
}

// Members initialise in declaration order and this list relies on it: the layout reads items
// before choices takes them over, and deadZone needs both layout and choices. The loop is kept by
// reference and must outlive the ring.
SheepRing::SheepRing(std::vector<Choice> items, Point sheep, double sheepHalf, const Rect& safe,
                     const std::vector<Rect>& avoid, QWidget* in, QWidget* above, platform::RunLoop& loop)
    : origin(sheep),
      layout(scene::RingLayout::make(items, sheep, sheepHalf, baseRadius(sheepHalf), safe, avoid)),
      center(layout.center), radius(layout.radius), choices(std::move(items)),
      deadZone(deadZoneOf(layout, choices, sheep, baseRadius(sheepHalf))), loop_(loop),
      view_(std::make_unique<ViewHandle>()) {
    double base = baseRadius(sheepHalf);
    Point home{sheep.x - center.x, -(sheep.y - center.y)};
    model_ = std::make_shared<SheepRingModel>(choices, layout, base, home, sheepHalf, safe, avoid,
                                              SheepRingView::titleMeasure());
    if (in) {
        double side = (radius + 150) * 2;
        auto* view = new SheepRingView(model_, side, loop_, in);
        // The host's view has y down; the ring's points have y up. A child widget clips what it draws, so the
        // widget reaches past the ring's square by a margin where a long title's capsule may still stand.
        double reach = side + 2 * SheepRingView::overhang;
        // The top edge is flipped: in a host 1000 high, a centre at y 300 with a reach of 500
        // gives a top of 450, which puts the view's middle at 700 from the top.
        view->setGeometry(static_cast<int>(std::lround(center.x - reach / 2)),
                          static_cast<int>(std::lround(in->height() - (center.y + reach / 2))),
                          static_cast<int>(std::lround(reach)), static_cast<int>(std::lround(reach)));
        view->raise();
        if (above && above->parentWidget() == in) {
            // Children stack in list order: raise what lay above `above`, so the ring sits right over it.
            const QObjectList siblings = in->children();
            bool past = false;
            // raise reorders the parent's child list, so the loop walks a copy. The later siblings
            // are raised in their old order and stay stacked as they were among themselves.
            for (QObject* object : siblings) {
                auto* widget = qobject_cast<QWidget*>(object);
                if (widget == above) {
                    past = true;
                } else if (past && widget && widget != view) {
                    widget->raise();
                }
            }
        }
        view->show();
        view_->view = view;
    }
    // The task may run after the ring is gone, hence the weak pointer. The phase test keeps a ring
    // dismissed before that turn from opening again.
    std::weak_ptr<SheepRingModel> weak = model_;
    double response = 0.36 * slow();
    loop_.post([weak, response] {
        if (auto model = weak.lock(); model && model->phase() == SheepRingModel::Phase::gathered()) {
            model->setPhase(SheepRingModel::Phase::open(), {response, 0.7});
        }
    });
}

SheepRing::~SheepRing() {
    // A ring dropped without a word leaves no view behind.
    if (!dismissed_) remove();
}

SheepRingView* SheepRing::view() const { return view_->view.data(); }

void SheepRing::setHighlighted(const std::optional<Choice>& choice) {
    // The model announces even an equal value, so repeats stop here and pointer moves within one
    // drop start no new animation.
    if (choice == model_->highlighted()) return;
    model_->setHighlighted(choice, {0.2 * slow(), 0.72});
}

std::optional<SheepRing::Choice> SheepRing::choiceAt(Point point) const {
    const Choice* nearest = nullptr;
    double best = 0;
    for (const Choice& choice : choices) {
        double d = distance(point, layout.point(choice));
        if (!nearest || d < best) {
            nearest = &choice;
            best = d;
        }
    }
    // The nearest drop wins, the earlier one on a tie, and the point must lie strictly within that
    // drop's reach.
    if (!nearest || best >= hitRadius(*nearest)) return std::nullopt;
    return *nearest;
}

std::optional<SheepRing::Choice> SheepRing::choiceForDrag(Point point) const {
    constexpr double pi = std::numbers::pi;
    // Short drags and the dead zone are ruled out before any drop is considered, even one whose
    // reach extends into the dead zone.
    if (pressOrigin && distance(point, *pressOrigin) < dragStart) return std::nullopt;
    if (distance(point, origin) <= deadZone) return std::nullopt;
    if (std::optional<Choice> under = choiceAt(point)) return under;
    // On an arch the drops stand at their own distances, so a direction alone would be ambiguous.
    if (!layout.radii.empty()) return std::nullopt;

    double aim = std::atan2(point.y - origin.y, point.x - origin.x);
    const Choice* nearest = nullptr;
    double best = 0;
    for (const Choice& choice : choices) {
        Point p = layout.point(choice);
        double difference = std::fabs(std::atan2(p.y - origin.y, p.x - origin.x) - aim);
        // Directions wrap at pi: 3.0 and -3.0 differ by 6.0 before this line but are really 0.28
        // apart.
        if (difference > pi) difference = 2 * pi - difference;
        if (!nearest || difference < best) {
            nearest = &choice;
            best = difference;
        }
    }
    // The aim has to be less than 36 degrees off the drop's direction, both seen from the sheep
    // and not from the ring's centre.
    if (!nearest || best >= pi / 5) return std::nullopt;
    return *nearest;
}

bool SheepRing::releasedInPlace(Point point) const {
    // Covers the same two cases that choiceForDrag refuses at its start. Without a pressOrigin the
    // dead zone alone decides.
    if (pressOrigin && distance(point, *pressOrigin) < dragStart) return true;
    return distance(point, origin) <= deadZone;
}

void SheepRing::dismiss(const std::optional<Choice>& choice) {
    if (dismissed_) return;
    dismissed_ = true;
    model_->setPhase(SheepRingModel::Phase::leaving(choice), {0.26 * slow(), 0.88});
    // The task holds the guarded pointer and not the ring, so it can run after the ring is gone
    // and does nothing if the view has already been deleted.
    QPointer<SheepRingView> view = view_->view;
    loop_.after(0.4 * slow(), [view] {
        if (view) delete view.data();
    });
}

void SheepRing::remove() {
    // Set here too, so that a later dismiss does nothing. A view still flying away is deleted as
    // well, and its pending task then finds null.
    dismissed_ = true;
    if (view_->view) delete view_->view.data();
    view_->view.clear();
}

} // namespace fernlow::wallpaper
