// The stage's input: hover, press, drag and release on its scene, the sheep ring over the preview and the note bar.

#include "App/Stage/SceneStage.h"

#include "Scene/Pasture/PastureControls.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>

namespace fernlow::app {

namespace {

// The corner of the host where the window's toolbar floats; neither the ring nor the dews go there.
QRectF toolbarCorner(QSizeF host) { return QRectF(host.width() - 230, 0, 230, 58); }

bool isAnimal(const std::optional<scene::HitTarget>& target) {
    return target && (target->kind() == scene::HitTarget::Kind::sheep ||
                      target->kind() == scene::HitTarget::Kind::collie);
}

} // namespace

std::optional<scene::float2> SceneStage::scenePoint(QPointF local) const {
    // An empty stage would divide by zero below, so callers get no point. Nothing is clamped, so a
    // drag that leaves the widget gives a point outside the scene. With a stage 400 wide and a
    // scene 1600 wide, x 100 becomes 400.
    if (!source_ || width() <= 0 || height() <= 0) return std::nullopt;
    return scene::float2{static_cast<float>(local.x() / width() * source_->size.x),
                         static_cast<float>(local.y() / height() * source_->size.y)};
}

// Holds a value with or without a parent, which is why callers dereference it unchecked.
std::optional<QPointF> SceneStage::hostPoint(QPointF local) const {
    return parentWidget() ? mapToParent(local) : local;
}

QRectF SceneStage::ringSafe(QSizeF host) const {
    // The bottom inset is capped so that a low host keeps room for the ring: an inset of 200
    // becomes 180 in a host 300 high, and 50 in one 150 high.
    const double bottom = std::min<double>(ringInsets.bottom(), std::max(50.0, host.height() - 120));
    return QRectF(ringInsets.left(), ringInsets.top(), host.width() - ringInsets.left() - ringInsets.right(),
                  host.height() - ringInsets.top() - bottom);
}

void SceneStage::setCursorFor(const std::optional<scene::HitTarget>& hovered) {
    setCursor(hovered ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// ---- Qt's events

void SceneStage::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        draggedTo(event->position());
    } else {
        moved(event->position());
    }
}

void SceneStage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt(event->position());
}

void SceneStage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    releasedAt(event->position());
}

void SceneStage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    exited();
}

void SceneStage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && ring_) {
        closeRing();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- the pointer

void SceneStage::moved(QPointF local) {
    if (ring_ && !ringHeld_) {
        std::optional<scene::SheepChoice> item = ring_->choiceAt(*hostPoint(local));
        ring_->setHighlighted(item);
        setCursor(item ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (!sim_) return;
    std::optional<scene::float2> point = scenePoint(local);
    if (!point || sim_->isDragging()) return;
    sim_->pointerMoved(point);
    busy();
    setCursorFor(sim_->hoveredTarget());
}

void SceneStage::exited() {
    if (!sim_ || sim_->isDragging() || ring_) return;
    sim_->pointerMoved(std::nullopt);
    setCursor(Qt::ArrowCursor);
}

void SceneStage::pressedAt(QPointF local) {
    if (ring_) {
        if (std::optional<scene::SheepChoice> item = ring_->choiceAt(*hostPoint(local))) {
            // The item is only armed here; releasedAt chooses it if the release lands on the same
            // one.
            ringTap_ = item;
            ring_->setHighlighted(item);
            return;
        }
        scene::PastureControls* pasture = pastureControls();
        // Read before closeRing, which closes the menu this target comes from.
        std::optional<scene::HitTarget> target = pasture ? pasture->menuTarget() : std::nullopt;
        closeRing();
        // A press beside the ring only closes it, unless it lands on something else than the ring's own sheep.
        if (!sim_) return;
        std::optional<scene::float2> point = scenePoint(local);
        if (!point) return;
        std::optional<scene::HitTarget> hit = sim_->hitTest(*point);
        // With the ring on one sheep, a press on that sheep or on nothing ends here; a press on
        // another sheep goes on below as an ordinary press.
        if (!hit || hit == target) return;
    }
    pressed_ = true;
    pressOrigin_ = *hostPoint(local);
    std::optional<scene::float2> point = scenePoint(local);
    if (sim_ && point) {
        // The pointer is moved to the press point first, so the hovered target read after
        // pointerDown belongs to this press and not to an earlier hover.
        sim_->pointerMoved(point);
        if (sim_->pointerDown(*point)) {
            (services_.usage ? *services_.usage : scene::WallpaperUsage::shared()).recordClick();
            if (isAnimal(sim_->hoveredTarget()) && controller_.onAnimalTouch) controller_.onAnimalTouch();
            setCursor(Qt::ClosedHandCursor);
        }
    }
    busy();
}

void SceneStage::draggedTo(QPointF local) {
    if (ring_) {
        const QPointF p = *hostPoint(local);
        // A held ring picks by the drag from the press point, an unheld one by the item under the
        // pointer.
        ring_->setHighlighted(ringHeld_ ? ring_->choiceForDrag(p) : ring_->choiceAt(p));
    } else if (sim_) {
        if (std::optional<scene::float2> point = scenePoint(local)) sim_->pointerDragged(*point);
    }
    busy();
}

void SceneStage::releasedAt(QPointF local) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    // A held press may have opened a sheep's menu; its ring opens now, held.
    if (!ring_ && wasPressed) syncRing(true);
    if (ring_) {
        const QPointF p = *hostPoint(local);
        if (ringHeld_) {
            ringHeld_ = false;
            if (sim_) {
                // The scene's own press must end here, since this path returns before the
                // pointerUp further down. The ring is tested again after that call because it is
                // dereferenced next.
                if (std::optional<scene::float2> point = scenePoint(local)) sim_->pointerUp(*point);
            }
            if (ring_) {
                if (std::optional<scene::SheepChoice> item = ring_->choiceForDrag(p)) {
                    choose(*item);
                } else if (!ring_->releasedInPlace(p)) {
                    // A release where the press began keeps the ring open for tapping.
                    closeRing();
                }
            }
        } else if (ringTap_) {
            // Taking the value out clears the tap, so one press chooses at most once. Pressing one
            // item and releasing elsewhere chooses nothing: the highlight goes and the ring stays
            // open.
            const scene::SheepChoice tapped = *std::exchange(ringTap_, std::nullopt);
            if (ring_->choiceAt(p) == tapped) {
                choose(tapped);
            } else {
                ring_->setHighlighted(std::nullopt);
            }
        }
        busy();
        return;
    }
    if (!sim_) return;
    std::optional<scene::float2> point = scenePoint(local);
    if (!point) return;
    sim_->pointerUp(*point);
    busy();
    sim_->pointerMoved(point);
    setCursorFor(sim_->hoveredTarget());
}

// ---- the ring

void SceneStage::syncRing(bool held) {
    // Brings the ring into line with the pasture's menu, where no anchor means no menu. A ring
    // already open is closed or left where it is; held counts only when a new one is made.
    scene::PastureControls* pasture = pastureControls();
    if (!pasture) return;
    std::optional<scene::PastureControls::MenuAnchor> anchor = pasture->menuAnchor();
    if (ring_) {
        // The scene closed its menu.
        if (!anchor) closeRing();
        return;
    }
    QWidget* host = parentWidget();
    if (!anchor || !source_ || !host || source_->size.x <= 0 || source_->size.y <= 0) return;
    std::vector<scene::SheepChoice> choices = pasture->menuChoices();
    if (choices.empty() || !services_.openRing) {
        // Nothing to offer, or no ring to offer it in: the menu is not left open unseen.
        pasture->closeMenu();
        return;
    }
    SceneStageRing::Request request;
    request.choices = std::move(choices);
    // Scales the anchor from scene units to the stage: in a 1600 by 900 scene shown at 400 by 225,
    // the centre 800, 450 becomes 200, 112.5. mapToParent then adds the stage's place in the host.
    const QPointF sheep(width() * anchor->center.x / source_->size.x, anchor->center.y / source_->size.y * height());
    request.sheep = mapToParent(sheep);
    request.sheepHalf = anchor->half.x / source_->size.x * width();
    request.safe = ringSafe(QSizeF(host->size()));
    request.avoid = {toolbarCorner(QSizeF(host->size()))};
    request.host = host;
    request.above = this;
    ring_ = services_.openRing(request);
    if (!ring_) {
        pasture->closeMenu();
        return;
    }
    ring_->setPressOrigin(pressOrigin_);
    ringHeld_ = held;
    // Key events go to the focused widget, so the focus is what lets Escape close the ring.
    setFocus(Qt::OtherFocusReason);
    setCursor(Qt::ArrowCursor);
    busy();
}

void SceneStage::closeRing() {
    if (scene::PastureControls* pasture = pastureControls()) pasture->closeMenu();
    // ring_ is emptied before dismiss runs, so a call back into the stage meanwhile finds no ring
    // to close twice.
    if (ring_) std::exchange(ring_, nullptr)->dismiss(std::nullopt);
    ringHeld_ = false;
    ringTap_.reset();
    busy();
}

void SceneStage::dropRing() {
    if (scene::PastureControls* pasture = pastureControls()) {
        // Unlike closeRing, this also cancels the gesture under way and takes the ring off without
        // animation, so nothing lingers where the note bar opens.
        pasture->cancelGesture();
        pasture->closeMenu();
    }
    if (ring_) std::exchange(ring_, nullptr)->remove();
    ringHeld_ = false;
    ringTap_.reset();
}

void SceneStage::choose(const scene::SheepChoice& choice) {
    scene::PastureControls* pasture = pastureControls();
    if (!pasture || !ring_) return;
    // The stage lets go of the ring here but reads the choice again below, so the choice must not
    // refer to anything the ring owns; releasedAt passes local copies.
    std::exchange(ring_, nullptr)->dismiss(choice);
    ringHeld_ = false;
    ringTap_.reset();
    setCursor(Qt::ArrowCursor);
    busy();
    // The weak pointer makes the callback do nothing if the stage has gone before it runs.
    std::weak_ptr<SceneStage*> weak = self_;
    pasture->chooseMenuItem(choice, [weak] {
        if (auto self = weak.lock()) (*self)->writeNote();
    });
}

// ---- the note bar

void SceneStage::writeNote() {
    if (notes_) return;
    // Set first because the stage may not be ready yet; the request then waits for a later
    // presentNotesIfReady.
    pendingWrite_ = true;
    // The note opens in the stage, so the stage comes into view.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(this, 0, 0);
            break;
        }
    }
    if (link_) link_->resume();
    presentNotesIfReady();
}

void SceneStage::presentNotesIfReady() {
    // The early returns up to the visit check leave pendingWrite_ set, so a later call tries
    // again. A scene whose theme differs from theme_ counts as not ready.
    if (!pendingWrite_ || !revealed_ || !source_ || !theme_ || source_->theme != *theme_) return;
    scene::PastureControls* pasture = pastureControls();
    QWidget* host = parentWidget();
    if (!pasture || !host || !window()) return;
    // A sheep at the glass, or a friend's visit waiting, goes first; the note opens on the first frame after.
    if (pasture->visitBusy()) return;
    // Cleared before the bar is made: if there is no maker, or it returns nothing, the request is
    // dropped and not retried.
    pendingWrite_ = false;
    if (!services_.openNotes) return;
    dropRing();
    sim_->pointerMoved(std::nullopt);
    pressed_ = false;
    notes_ = services_.openNotes(NotesRequest{pasture, &noteAudio_, geometry(), host});
    if (!notes_) return;
    if (labels_) labels_->hide();
    std::weak_ptr<SceneStage*> weak = self_;
    notes_->onClose = [weak] {
        if (auto self = weak.lock()) (*self)->notesClosed();
    };
    if (onWriting) onWriting(true);
    busy();
}

} // namespace fernlow::app
