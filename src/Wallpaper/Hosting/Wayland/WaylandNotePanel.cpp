/*
 * Shows a note bar, built of Qt widgets that never get a window on screen, on an overlay layer
 * surface, and plays the part of the window system for it. Lifting creates the surface, its role
 * and the timers; the first configure paints, and from then on a repeating timer and a short delay
 * after input paint again. Pointer and key events from the compositor are turned into Qt events
 * and sent to the widget they belong to. Lowering drops all of this but keeps the widgets, and it
 * is reached both from the bar's closing and from the destructor.
 */
#include "Wallpaper/Hosting/Wayland/WaylandNotePanel.h"

#include "Platform/Log.h"
#include "Wallpaper/Hosting/Wayland/WaylandQtKey.h"
#include "Wallpaper/Notes/NoteBar.h"
#include "Wallpaper/Notes/NoteGlass.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

namespace {

platform::WaylandCursor cursorFor(Qt::CursorShape shape) {
    switch (shape) {
    case Qt::CrossCursor: return platform::WaylandCursor::crosshair();
    case Qt::PointingHandCursor: return platform::WaylandCursor::pointingHand();
    default: return platform::WaylandCursor::arrow();
    }
}

// Buttons other than left and right become NoButton, which press and release ignore, so a middle
// press neither takes the grab nor counts as held.
Qt::MouseButton qtButton(std::uint32_t button) {
    switch (button) {
    case WaylandNotePanel::leftButton: return Qt::LeftButton;
    case WaylandNotePanel::rightButton: return Qt::RightButton;
    default: return Qt::NoButton;
    }
}

// The form with both ends also compares the lengths. Order counts too, which works because
// updateInputRegion always lists the paper before the bar.
bool same(const std::vector<platform::WaylandSurface::Rect>& a, const std::vector<platform::WaylandSurface::Rect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height;
    });
}

} // namespace

// Builds the widgets only; nothing is asked of the compositor before lift.
WaylandNotePanel::WaylandNotePanel(platform::WaylandDisplay& display, wl_output* output, const ScreenInfo& screen,
                                   platform::RunLoop& loop, scene::PastureControls& scene, NoteAudio& audio,
                                   int bottomInset)
    : display_(display), output_(output), screen_(screen), loop_(loop) {
    const QSize size(static_cast<int>(std::lround(screen.frame.width)), static_cast<int>(std::lround(screen.frame.height)));
    content_ = new QWidget();
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    content_->resize(size);
    // The bar is given the screen's size at origin (0, 0), not the screen's place in the layout,
    // because widget points and surface points are the same here.
    bar_ = new NoteBar(scene, audio, QRect(QPoint(0, 0), size), bottomInset);
    // The surface goes first, so the callback runs with the keyboard given back. The callback is
    // moved out and cleared before the call: it runs once, may set a new one, and nothing of the
    // panel is touched after it.
    bar_->onClose = [this] {
        lower();
        if (onClose) {
            auto done = std::move(onClose);
            onClose = nullptr;
            done();
        }
    };
    bar_->mount(content_);
}

WaylandNotePanel::~WaylandNotePanel() {
    if (onGone) onGone();
    // Timers, posted tasks and handlers hold only weak references to this, so those that start
    // later do nothing.
    self_.reset();
    if (bar_) {
        // Cleared before closing, so that the close does not call back into a panel being
        // destroyed; lower is called directly below instead.
        bar_->onClose = nullptr;
        bar_->close(false, true);
    }
    lower();
    if (content_) content_->deleteLater();
}

void WaylandNotePanel::advance(double now) {
    if (bar_) bar_->advance(now);
}

void WaylandNotePanel::suspend() {
    if (bar_) bar_->suspend();
}

void WaylandNotePanel::close(bool sent, bool immediate) {
    if (bar_) bar_->close(sent, immediate);
}

void WaylandNotePanel::lift() {
    if (lifted_ || !content_) return;
    auto made = platform::WaylandSurface::make(display_);
    if (!made) {
        platform::logError("wallpaper", "No surface for the note: " + made.error().message);
        return;
    }
    // Set only once a surface exists, so a failed attempt leaves the panel as it was and lift can
    // be called again.
    lifted_ = true;
    surface_ = std::move(made).value();
    // Nothing is taken from the windows until the first picture says where the paper and the bar are.
    surface_->setInputRegion({});
    region_.clear();
    // The buffer scale is a whole number of at least 1: a screen scale of 1.25 gives 1, and 1.5
    // gives 2.
    const int scale = std::max(1, static_cast<int>(std::lround(screen_.scale)));
    surface_->setBufferScale(scale);
    role_ = std::make_unique<LayerSurfaceRole>(*surface_, output_, LayerSurfaceRole::Layer::overlay,
                                               LayerSurfaceRole::noteNamespace);
    // The note's keys (Escape, space, the digits, undo) need the keyboard for as long as it has the pen.
    role_->setKeyboard(LayerSurfaceRole::Keyboard::exclusive);
    std::weak_ptr<WaylandNotePanel*> weak = self_;
    role_->onConfigure = [weak] {
        if (auto self = weak.lock()) (*self)->paint();
    };
    role_->onClosed = [weak] {
        // The compositor took the surface away (its output went): the note gives the desktop back.
        if (auto self = weak.lock()) {
            // Posted rather than done here, because closing can lead through the bar's onClose to
            // lower, which destroys the role whose handler is still running.
            platform::logError("wallpaper", "The compositor closed the note's surface");
            (*self)->loop_.post([weak] {
                if (auto again = weak.lock(); again && (*again)->bar_) (*again)->bar_->close(false, true);
            });
        }
    };
    surface_->setPointerHandler([weak](const platform::WaylandPointerEvent& event) {
        if (auto self = weak.lock()) (*self)->pointerEvent(event);
    });
    display_.routeKeyboard(surface_->surface(), [weak](const platform::WaylandKeyEvent& event) {
        if (auto self = weak.lock()) (*self)->keyEvent(event);
    });
    // Ticks that come before the role is configured return at the top of paint, so the timer may
    // start right away.
    timer_ = loop_.every(paintInterval, [weak] {
        if (auto self = weak.lock()) (*self)->paint();
    });
    if (bar_) bar_->setFocus(Qt::ActiveWindowFocusReason);
}

void WaylandNotePanel::lower() {
    if (!lifted_) return;
    lifted_ = false;
    keyboard_ = false;
    // Both timers are cancelled and reset to noTimer; a stale soon_ would make paintSoon believe a
    // paint was pending after the next lift.
    if (timer_ != platform::RunLoop::noTimer) loop_.cancel(timer_);
    timer_ = platform::RunLoop::noTimer;
    if (soon_ != platform::RunLoop::noTimer) loop_.cancel(soon_);
    soon_ = platform::RunLoop::noTimer;
    // The widget under the pointer is told that it left, since no further pointer events will come
    // from this surface to say so.
    if (hovered_ && hovered_ != grab_) {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(hovered_, &left);
    }
    grab_ = nullptr;
    hovered_ = nullptr;
    buttons_ = Qt::NoButton;
    cursor_.reset();
    // A layer surface that is unmapped must be configured anew before it shows again: a new one is simpler and
    // gives the keyboard back at once.
    role_.reset();
    surface_.reset();
    buffers_ = {};
    region_.clear();
    display_.flush();
}

QWidget* WaylandNotePanel::widgetAt(QPointF at) const {
    if (!content_) return nullptr;
    return content_->childAt(at.toPoint());
}

void WaylandNotePanel::updateInputRegion() {
    if (!surface_ || !bar_) return;
    std::vector<platform::WaylandSurface::Rect> region;
    auto add = [this, &region](const QWidget& widget, QRectF rect) {
        const QPoint origin = widget.mapTo(content_.data(), QPoint(0, 0));
        // Rounded outwards so that no edge is lost: a span from 10.3 to 20.6 becomes 10 to 21.
        // Parts beyond the content are cut off.
        const QRect area = rect.translated(origin).toAlignedRect().intersected(content_->rect());
        if (!area.isEmpty()) region.push_back({area.x(), area.y(), area.width(), area.height()});
    };
    NoteGlass& glass = bar_->glass();
    // Hidden parts add nothing, and the pointer passes to whatever lies beneath wherever the
    // region does not reach.
    if (!glass.isHidden()) add(glass, glass.paper());
    QWidget& pill = bar_->bar();
    if (!pill.isHidden()) add(pill, QRectF(pill.rect()));
    if (same(region, region_)) return;
    region_ = std::move(region);
    surface_->setInputRegion(region_);
}

void WaylandNotePanel::paint() {
    if (!lifted_ || !surface_ || !role_ || !role_->isConfigured() || !content_) return;
    const int scale = std::max(1, static_cast<int>(std::lround(screen_.scale)));
    const int width = role_->width();
    const int height = role_->height();
    platform::WaylandShmBuffer* target =
        platform::WaylandShmBuffer::idleOf(buffers_, display_, width * scale, height * scale);
    // With no idle buffer this picture is skipped; the repeating timer tries again.
    if (!target) return;
    // The compositor's configured size wins over the one worked out from the screen, and the bar
    // is laid out again before it is drawn.
    if (content_->width() != width || content_->height() != height) {
        content_->resize(width, height);
        if (bar_) bar_->setGeometry(content_->rect());
    }
    // The image wraps the buffer's own memory, so rendering writes straight into it. It may still
    // hold an earlier picture, hence the clearing below.
    QImage picture(target->pixels(), target->width(), target->height(), target->stride(),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    // Drawing children only leaves out the content widget's own background, which would otherwise
    // cover the windows behind.
    content_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Called before the commit because the input region is pending state: it takes effect together
    // with the picture it was measured from.
    updateInputRegion();
    wl_surface_attach(surface_->surface(), target->buffer(), 0, 0);
    // Damage is given in surface points, not buffer pixels, so the scale is left out.
    wl_surface_damage(surface_->surface(), 0, 0, width, height);
    target->setBusy();
    surface_->commit();
    ++painted_;
}

void WaylandNotePanel::paintSoon() {
    // One pending paint serves all input that arrives in the meantime. The delay is not restarted,
    // so a steady stream of movement cannot put the picture off.
    if (!lifted_ || soon_ != platform::RunLoop::noTimer) return;
    std::weak_ptr<WaylandNotePanel*> weak = self_;
    soon_ = loop_.after(inputPaintDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->soon_ = platform::RunLoop::noTimer;
        (*self)->paint();
    });
}

void WaylandNotePanel::hover(QWidget* over, QPointF at) {
    if (over == hovered_) return;
    if (hovered_) {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(hovered_, &left);
    }
    hovered_ = over;
    if (over) {
        const QPointF local = over->mapFrom(content_.data(), at.toPoint());
        QEnterEvent entered(local, at, at);
        QApplication::sendEvent(over, &entered);
    }
}

void WaylandNotePanel::updateCursor(QWidget* over) {
    if (!surface_) return;
    const Qt::CursorShape shape = over ? over->cursor().shape() : Qt::ArrowCursor;
    // The compositor is told only of changes. After a leave cursor_ is empty, so the next shape is
    // sent even if it is the same as before.
    if (cursor_ == shape) return;
    cursor_ = shape;
    display_.setCursor(surface_->surface(), cursorFor(shape));
}

void WaylandNotePanel::pointerEvent(const platform::WaylandPointerEvent& event) {
    using Kind = platform::WaylandPointerEvent::Kind;
    if (!content_ || !role_) return;
    // Surface points are the widgets' points; the role's size is the content's.
    const QPointF at(event.x, event.y);
    std::weak_ptr<WaylandNotePanel*> alive = self_;
    auto send = [this, at](QWidget* to, QEvent::Type type, Qt::MouseButton button) {
        if (!to) return;
        // mapFrom is given whole points, and the lost fraction is added back: at 10.6 over a
        // widget starting at 5, 11 maps to 6, and adding -0.4 gives 5.6.
        const QPointF local = to->mapFrom(content_.data(), at.toPoint()) + (at - at.toPoint());
        QMouseEvent mouse(type, local, at, at, button, buttons_, modifiers_);
        QApplication::sendEvent(to, &mouse);
    };
    switch (event.kind) {
    case Kind::enter:
    case Kind::motion: {
        // While a button is held on a widget, all movement goes to it, even outside its bounds,
        // and hover and cursor stay as they are.
        if (grab_) {
            send(grab_, QEvent::MouseMove, Qt::NoButton);
            break;
        }
        QWidget* over = widgetAt(at);
        hover(over, at);
        send(over, QEvent::MouseMove, Qt::NoButton);
        if (alive.lock()) updateCursor(over);
        break;
    }
    case Kind::press: {
        const Qt::MouseButton button = qtButton(event.button);
        if (button == Qt::NoButton) break;
        QWidget* over = grab_ ? grab_.data() : widgetAt(at);
        // Qt expects a press to list its own button among those held and a release not to, so
        // buttons_ changes before the event is sent in both cases.
        buttons_ |= button;
        grab_ = over;
        send(over, QEvent::MouseButtonPress, button);
        break;
    }
    case Kind::release: {
        const Qt::MouseButton button = qtButton(event.button);
        if (button == Qt::NoButton) break;
        buttons_ &= ~button;
        // The target is copied before the grab is cleared. With left and right both held,
        // releasing one keeps the grab, and releasing the other ends it.
        QPointer<QWidget> to = grab_ ? grab_ : QPointer<QWidget>(widgetAt(at));
        if (!buttons_) grab_ = nullptr;
        send(to, QEvent::MouseButtonRelease, button);
        break;
    }
    case Kind::leave:
        // A press that is still down keeps its widget until the release, which the compositor sends here anyway.
        if (!grab_) hover(nullptr, at);
        // The pointer's image has to be set anew each time it enters a surface, so the remembered
        // shape is forgotten here.
        cursor_.reset();
        break;
    }
    if (alive.lock()) paintSoon();
}

void WaylandNotePanel::keyEvent(const platform::WaylandKeyEvent& event) {
    using Kind = platform::WaylandKeyEvent::Kind;
    if (event.kind == Kind::enter || event.kind == Kind::leave) {
        keyboard_ = event.kind == Kind::enter;
        // Modifiers may change while the keyboard is elsewhere, so none are assumed until the next
        // key event tells.
        modifiers_ = Qt::NoModifier;
        return;
    }
    // Kept for the mouse events as well, and updated even when the key itself has no Qt event to
    // send.
    modifiers_ = WaylandQtKey::modifiers(event) & ~Qt::KeypadModifier;
    std::unique_ptr<QKeyEvent> key = WaylandQtKey::event(event);
    if (!key || !content_) return;
    // The widget that has the focus in the bar's hidden window, or the bar, which reads the note's keys.
    QWidget* to = content_->focusWidget();
    if (!to) to = bar_.data();
    std::weak_ptr<WaylandNotePanel*> alive = self_;
    if (to) QApplication::sendEvent(to, key.get());
    if (alive.lock()) paintSoon();
}

} // namespace fernlow::wallpaper
