/*
 * Turns pointer positions and panel events into hover, press, drag and release calls on the scene.
 * The poll feeds moves and resting positions through a hit test and a desktop probe, and the
 * stored probe answer decides whether the scene gets a point or loses the pointer; the panel is
 * then placed to match. Panel callbacks bring presses back in, where the ring's open and held
 * states decide whether the scene or the ring gets them. While a press is down, placement leaves
 * the panel alone.
 */
#include "Wallpaper/Pointer/PointerTracker.h"

#include "Platform/Fatal.h"
#include "Wallpaper/Pointer/PanelRect.h"

namespace fernlow::wallpaper {

// Flips y against the frame's top: with a frame from (100, 0) to (2020, 1080), screen point (150,
// 1000) becomes scene point (50, 80).
scene::float2 PointerTracker::scenePoint(Point screenPoint, const ScreenInfo::Rect& frame) {
    return {static_cast<float>(screenPoint.x - frame.minX()), static_cast<float>(frame.maxY() - screenPoint.y)};
}

PointerTracker::Point PointerTracker::localPoint(Point screenPoint, const ScreenInfo::Rect& frame) {
    return {screenPoint.x - frame.minX(), screenPoint.y - frame.minY()};
}

PointerTracker::PointerTracker(const ScreenInfo::Rect& screenFrame, Host host, Panel* panel)
    : frame_(screenFrame), host_(std::move(host)) {
    // Checked once here because calling an empty std::function throws, and the methods below call
    // these members without testing them.
    if (!host_.scene || !host_.takesHover || !host_.interactive || !host_.isDesktop || !host_.activeUntil ||
        !host_.updateFrameRate || !host_.now || !host_.countClick || !host_.animalTouched) {
        platform::fatal("a pointer tracker needs every member of its host");
    }
    setPanel(panel);
}

// The callbacks capture this tracker and the panel outlives it, so they are cleared before the
// tracker goes.
PointerTracker::~PointerTracker() { setPanel(nullptr); }

void PointerTracker::setPanel(Panel* panel) {
    if (panel_ == panel) return;
    if (panel_) {
        panel_->onDown = nullptr;
        panel_->onDrag = nullptr;
        panel_->onUp = nullptr;
    }
    panel_ = panel;
    if (!panel_) return;
    panel_->onDown = [this](Point p) { pointerDown(p); };
    panel_->onDrag = [this](Point p) { pointerDragged(p); };
    panel_->onUp = [this](Point p) { pointerUp(p); };
}

void PointerTracker::poll(Point location, double now) {
    if (!lastPointer_ || *lastPointer_ != location) {
        // Stored even when pointerMoved returns early, for example during a drag, so the same
        // location on the next poll counts as resting.
        lastPointer_ = location;
        pointerMoved(location, now);
    } else if (pointerInside_ && !ringOpen()) {
        rehover(location, now);
    }
}

void PointerTracker::probeDesktop(Point location, double now) {
    pointerOnDesktop_ = host_.isDesktop(location);
    desktopCheckedAt_ = now;
}

void PointerTracker::pointerMoved(Point location, double now) {
    scene::LiveScene& scene = host_.scene();
    if (!host_.takesHover() || scene.isDragging() || ringOpen()) return;
    lastPointer_ = location;

    if (!frame_.contains(location)) {
        // Only the first move outside tells the scene that the pointer left; later ones return
        // without touching the scene or the panel.
        if (pointerInside_) {
            pointerInside_ = false;
            scene.pointerMoved(std::nullopt);
            placeProxy();
        }
        return;
    }

    scene::float2 at = scenePoint(location, frame_);
    // Over a target the answer decides whether a click must be caught, so it is asked on every move there.
    if (scene.hitTest(at) || probeDue(now)) probeDesktop(location, now);

    if (pointerOnDesktop_) {
        pointerInside_ = true;
        scene.pointerMoved(at);
        host_.activeUntil(now + hoverBusy);
    } else if (pointerInside_) {
        // The pointer is over some window that hides the meadow there.
        pointerInside_ = false;
        scene.pointerMoved(std::nullopt);
    }
    placeProxy();
    host_.updateFrameRate(now);
}

void PointerTracker::rehover(Point location, double now) {
    scene::LiveScene& scene = host_.scene();
    std::optional<scene::HitTarget> before = scene.hoveredTarget();
    scene::float2 at = scenePoint(location, frame_);
    // A resting pointer asks again only when both conditions hold, unlike a moving one. With the
    // last check at 9.90, a call at 10.00 reuses the stored answer and one at 10.06 probes.
    if (scene.hitTest(at) && probeDue(now)) probeDesktop(location, now);

    if (pointerOnDesktop_) {
        scene.pointerMoved(at);
    } else {
        pointerInside_ = false;
        scene.pointerMoved(std::nullopt);
    }
    if (scene.hoveredTarget() != before) placeProxy();
}

void PointerTracker::placeProxy() {
    scene::LiveScene& scene = host_.scene();
    // A drag, a held ring and a press keep the panel where it is: the press's release must come back through it,
    // and a panel that moved or went away under the press would lose it.
    if (!panel_ || scene.isDragging() || ringOpen() || pressed_) return;

    // Stays empty when interaction is off, nothing is hovered, the target has no rectangle or none
    // of it is left on the screen; each case hides the panel.
    std::optional<ScreenInfo::Rect> rect;
    if (host_.interactive()) {
        if (std::optional<scene::HitTarget> target = scene.hoveredTarget()) {
            if (std::optional<scene::ScreenRect> targetRect = scene.rect(*target)) {
                rect = PanelRect::around(*targetRect, frame_);
            }
        }
    }
    if (!rect) {
        hideProxy();
        return;
    }
    // The frame is set before the panel is shown, so it does not appear at its previous place
    // first.
    if (panel_->frame() != *rect) panel_->setFrame(*rect);
    if (!panel_->isVisible()) panel_->orderFront();
}

void PointerTracker::hideProxy() {
    if (panel_ && panel_->isVisible()) panel_->orderOut();
}

void PointerTracker::pointerDown(Point location) {
    host_.activeUntil(host_.now() + pressBusy);
    if (ringOpen()) {
        // A click anywhere on the panel while a ring is open only closes the ring.
        ring_->close();
        return;
    }
    // Set before the scene hears of the press, so any placement from here until the release keeps
    // the panel still.
    pressed_ = true;
    pressOrigin_ = localPoint(location, frame_);

    scene::LiveScene& scene = host_.scene();
    // Only a press the scene accepts counts as a click, and an animal touch is reported in
    // addition to that click.
    if (scene.pointerDown(scenePoint(location, frame_))) {
        host_.countClick();
        if (std::optional<scene::HitTarget> target = scene.hoveredTarget()) {
            if (target->kind() == scene::HitTarget::Kind::sheep || target->kind() == scene::HitTarget::Kind::collie) {
                host_.animalTouched();
            }
        }
    }
    host_.updateFrameRate(host_.now());
}

void PointerTracker::pointerDragged(Point location) {
    host_.activeUntil(host_.now() + pressBusy);
    // With a ring open but no longer held, a drag reaches neither the scene nor the ring.
    if (!ringOpen()) {
        host_.scene().pointerDragged(scenePoint(location, frame_));
    } else if (ring_->isHeld()) {
        ring_->highlight(ring_->choiceForDrag(localPoint(location, frame_)));
    }
}

void PointerTracker::pointerUp(Point location) {
    host_.activeUntil(host_.now() + pressBusy);
    // The old value is kept for the ring check below, while the flag itself must be cleared before
    // placeProxy, which does nothing during a press.
    bool was = pressed_;
    pressed_ = false;
    scene::LiveScene& scene = host_.scene();
    scene::float2 at = scenePoint(location, frame_);

    // A menu the scene opened since the last frame gets its ring before the release is judged.
    if (ring_ && !ring_->isOpen() && was) ring_->sync(true);
    if (!ringOpen()) {
        scene.pointerUp(at);
        placeProxy();
        return;
    }
    // A ring already open as a click menu is not affected by a release through this path.
    if (!ring_->isHeld()) return;

    ring_->letGo();
    scene.pointerUp(at);
    Point local = localPoint(location, frame_);
    // An item under the release point wins over a release in place; a release that matches neither
    // closes the ring.
    if (std::optional<scene::SheepChoice> choice = ring_->choiceForDrag(local)) {
        ring_->choose(*choice);
    } else if (ring_->releasedInPlace(local)) {
        // Hidden directly, since placeProxy returns early while the ring is open.
        hideProxy();
        ring_->keepOpenForClicks();
    } else {
        ring_->close();
    }
}

} // namespace fernlow::wallpaper
