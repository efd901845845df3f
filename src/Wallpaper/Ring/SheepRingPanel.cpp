/*
 * Implements the panel on X11 as one top-level Qt widget whose bounding shape follows the ring
 * views inside it. Child and paint events lead to reshape, which gathers the views' footprints,
 * and applyShape sends the region to the X server. Mouse events on the shaped part go to the
 * panel's callbacks. Presses outside the shape do not arrive at the window, so a RawPressWatch
 * reports them while the panel is visible and catching, and pressedSomewhere passes them to
 * onElsewhere. shape_ is in the panel's own logical coordinates and serves both the window shape
 * and that test.
 */
#include "Wallpaper/Ring/SheepRingPanel.h"

#include "Wallpaper/Geometry/QtScreenSpace.h"
#include "Wallpaper/Ring/RawPressWatch.h"
#include "Wallpaper/Ring/SheepRingView.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <vector>

namespace fernlow::wallpaper {

// The panel's window and content at once: a Qt top-level is both.
class SheepRingPanel::CatchView final : public QWidget {
public:
    explicit CatchView(SheepRingPanel& panel)
        // Unmanaged (override-redirect): a window manager's frame around it would take the clicks its own empty
        // input shape lets through.
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput),
          panel_(panel) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Together with the window flag above, this is the state that setCatchesClicks(false)
        // leaves, so the panel starts out passive.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
        // Without tracking, Qt sends moves just while a button is held, and onMove would miss
        // plain hovering.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Fernlow ring"));
    }

protected:
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        // Each ring view's paint is a new look of the ring, and so a new shape of the window.
        if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
        // A removed view paints no more, so its area has to leave the shape here.
        if (event->removed()) panel_.reshape();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: panel_.reshape(); break;
        default: break;
        }
        // The filter just observes: the base returns false, so the view still receives its event.
        return QWidget::eventFilter(watched, event);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A window made or mapped anew starts unshaped.
        panel_.reshape(true);
        // The watch depends on visibility, which has changed by now; hideEvent does the same for
        // the other direction.
        panel_.updateWatch();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        panel_.updateWatch();
    }
    void mouseMoveEvent(QMouseEvent* event) override { report(panel_.onMove, event); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            report(panel_.onDown, event);
        } else if (event->button() == Qt::RightButton && panel_.onElsewhere) {
            // A right press on the ring itself also counts as elsewhere, and no point is passed.
            panel_.onElsewhere();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) report(panel_.onUp, event);
    }

private:
    static void report(const std::function<void(Point)>& callback, QMouseEvent* event) {
        if (callback) callback(QtScreenSpace::screenPoint(event->globalPosition().toPoint()));
    }

    SheepRingPanel& panel_;
};

SheepRingPanel::SheepRingPanel(const ScreenInfo::Rect& frame)
    : view_(std::make_unique<CatchView>(*this)), elsewhere_(std::make_unique<RawPressWatch>()) {
    // The callback captures this panel, so the watch must go before the panel does; the destructor
    // resets it.
    elsewhere_->onPress = [this](int button, ScreenInfo::Point pixel) { pressedSomewhere(button, pixel); };
    setFrame(frame);
}

SheepRingPanel::~SheepRingPanel() {
    // Cleared before the teardown, so that no late event reaches the owner. updateWatch and
    // watchesElsewhere test elsewhere_ for null because it is reset here while the view still
    // exists.
    onMove = nullptr;
    onDown = nullptr;
    onUp = nullptr;
    onElsewhere = nullptr;
    elsewhere_.reset();
    // The ring views inside go with the window; their last events must not reach a panel half gone.
    view_->removeEventFilter(view_.get());
    for (QObject* child : view_->children()) child->removeEventFilter(view_.get());
}

void SheepRingPanel::setFrame(const ScreenInfo::Rect& frame) {
    // shape_ is relative to the panel, so moving the panel does not invalidate it.
    frame_ = frame;
    view_->setGeometry(QtScreenSpace::globalGeometry(frame));
}

void SheepRingPanel::orderFront() {
    view_->show();
    view_->raise();
    // Calling show on a panel that is already visible sends no show event, so the shape is sent
    // again explicitly.
    reshape(true);
}

void SheepRingPanel::orderOut() { view_->hide(); }

bool SheepRingPanel::isVisible() const { return view_->isVisible(); }

void SheepRingPanel::setCatchesClicks(bool catches) {
    if (catches == catches_) return;
    catches_ = catches;
    view_->setAttribute(Qt::WA_TransparentForMouseEvents, !catches);
    // On a window that exists the flag changes its input shape in place; before, it is taken at creation.
    if (QWindow* window = view_->windowHandle()) {
        // QWidget::setWindowFlag would hide a panel that is on screen, so the flag is set on the
        // QWindow instead.
        window->setFlag(Qt::WindowTransparentForInput, !catches);
    } else {
        view_->setWindowFlag(Qt::WindowTransparentForInput, !catches);
    }
    updateWatch();
}

void SheepRingPanel::setCursor(Cursor cursor) {
    switch (cursor) {
    case Cursor::arrow: view_->setCursor(Qt::ArrowCursor); break;
    case Cursor::pointingHand: view_->setCursor(Qt::PointingHandCursor); break;
    case Cursor::closedHand: view_->setCursor(Qt::ClosedHandCursor); break;
    }
}

QWidget* SheepRingPanel::contentView() const { return view_.get(); }

bool SheepRingPanel::watchesElsewhere() const { return elsewhere_ && elsewhere_->isWatching(); }

void SheepRingPanel::reshape(bool always) {
    QRegion region;
    for (QObject* child : view_->children()) {
        // A child still being built or torn down is not yet, or no longer, a SheepRingView to
        // dynamic_cast and is skipped. isHidden asks for the view's own state, so a view counts
        // even while the panel is not shown.
        auto* ring = dynamic_cast<SheepRingView*>(child);
        if (ring && !ring->isHidden()) region += ring->footprint().translated(ring->pos());
    }
    // Paint events come with the frames of an animation, and an unchanged region costs no X
    // request. The always argument is for a window whose shape on the server may differ from
    // shape_.
    if (region == shape_ && !always) return;
    shape_ = region;
    applyShape();
}

void SheepRingPanel::applyShape() {
    QWindow* window = view_->windowHandle();
    // Nothing is lost by returning here: shape_ is already stored, and showEvent applies it with
    // always set.
    if (!window || !view_->isVisible()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    // X counts in device pixels; an empty list is an empty shape, a window that shows nothing at all.
    const qreal ratio = window->devicePixelRatio();
    std::vector<XRectangle> rectangles;
    for (const QRect& r : shape_) {
        // Rounds outward so that no partly covered pixel is cut off. QRect's right and bottom are
        // inclusive, hence the + 1 and - 1: at a ratio of 1.5, logical columns 3 to 5 span 4.5 to
        // 9 and become device columns 4 to 8.
        const QRect p(QPoint(static_cast<int>(std::floor(r.left() * ratio)), static_cast<int>(std::floor(r.top() * ratio))),
                      QPoint(static_cast<int>(std::ceil((r.right() + 1) * ratio)) - 1,
                             static_cast<int>(std::ceil((r.bottom() + 1) * ratio)) - 1));
        rectangles.push_back({static_cast<short>(p.x()), static_cast<short>(p.y()), static_cast<unsigned short>(p.width()),
                              static_cast<unsigned short>(p.height())});
    }
    // The bounding shape limits both drawing and input, so presses beside the ring go to whatever
    // lies below.
    XShapeCombineRectangles(display, static_cast<::Window>(window->winId()), ShapeBounding, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
    XFlush(display);
}

void SheepRingPanel::updateWatch() {
    // Called when either condition may have changed; setWatching ignores a value it already has.
    if (elsewhere_) elsewhere_->setWatching(catches_ && view_->isVisible());
}

void SheepRingPanel::pressedSomewhere(int button, ScreenInfo::Point pixel) {
    if (!catches_ || !view_->isVisible() || (button != 1 && button != 3)) return;
    // A press on the ring itself reaches the panel as a press of its own.
    const qreal ratio = view_->windowHandle() ? view_->windowHandle()->devicePixelRatio() : 1.0;
    // From X device pixels to Qt's logical ones: at a ratio of 1.5, pixel (1500, 900) becomes
    // (1000, 600), and in a panel whose corner is at (960, 0) that is (40, 600).
    const QPoint global(static_cast<int>(std::floor(pixel.x / ratio)), static_cast<int>(std::floor(pixel.y / ratio)));
    // Without this test a right press on the ring would call onElsewhere twice, and a left press
    // would count both as onDown and as a press elsewhere.
    if (shape_.contains(global - view_->geometry().topLeft())) return;
    if (onElsewhere) onElsewhere();
}

} // namespace fernlow::wallpaper
