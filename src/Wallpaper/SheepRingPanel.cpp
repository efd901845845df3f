/*
 * Covers a screen with one transparent top-level widget that is both the panel's window and its
 * content view. setCatchesClicks switches it between letting input through and taking it; while it
 * takes input, the widget turns mouse events into screen points and hands them to the panel's
 * callbacks. Screen points count y upwards from the bottom of the primary screen, so frames are
 * flipped on their way to Qt.
 */
#include "Wallpaper/SheepRingPanel.h"

#include "Wallpaper/QtScreenList.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace fernlow::wallpaper {

// The panel's window and content at once: a Qt top-level is both.
class SheepRingPanel::CatchView final : public QWidget {
public:
    // The flags start out passive to match catches_, because setCatchesClicks returns early when
    // nothing changes.
    explicit CatchView(SheepRingPanel& panel)
        // Unmanaged (override-redirect): a window manager's frame around it would take the clicks its own empty
        // input shape lets through.
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput),
          panel_(panel) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
        // Without tracking, moves would arrive only while a button is held.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Fernlow ring"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!panel_.catches_) return;
        // A wash the eye cannot see but the window system must deliver presses for.
        QPainter painter(this);
        // Source replaces the pixels instead of blending, so the alpha is 3 however often this
        // paints.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), QColor(255, 255, 255, 3));
    }
    void mouseMoveEvent(QMouseEvent* event) override { report(panel_.onMove, event); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            report(panel_.onDown, event);
        } else if (event->button() == Qt::RightButton && panel_.onElsewhere) {
            panel_.onElsewhere();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) report(panel_.onUp, event);
    }

private:
    static void report(const std::function<void(Point)>& callback, QMouseEvent* event) {
        if (callback) callback(QtScreenList::screenPoint(event->globalPosition().toPoint()));
    }

    // view_ is declared before catches_, so the view's constructor must not read the panel's
    // state.
    SheepRingPanel& panel_;
};

ScreenInfo::Rect SheepRingPanel::globalGeometry(const ScreenInfo::Rect& frame) {
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect p = primary ? primary->geometry() : QRect();
    // On a primary screen 1080 high at the origin, a frame with y 40 and height 300 has a maxY of
    // 340 and lands at Qt's y 740.
    return {frame.minX() + p.x(), p.y() + p.height() - frame.maxY(), frame.width, frame.height};
}

SheepRingPanel::SheepRingPanel(const ScreenInfo::Rect& frame) : view_(std::make_unique<CatchView>(*this)) {
    setFrame(frame);
}

SheepRingPanel::~SheepRingPanel() {
    // view_ is destroyed after this body, so a late event must find no callback to call.
    onMove = nullptr;
    onDown = nullptr;
    onUp = nullptr;
    onElsewhere = nullptr;
}

void SheepRingPanel::setFrame(const ScreenInfo::Rect& frame) {
    frame_ = frame;
    ScreenInfo::Rect g = globalGeometry(frame);
    view_->setGeometry(static_cast<int>(std::lround(g.x)), static_cast<int>(std::lround(g.y)),
                       static_cast<int>(std::lround(g.width)), static_cast<int>(std::lround(g.height)));
}

void SheepRingPanel::orderFront() {
    view_->show();
    view_->raise();
}

void SheepRingPanel::orderOut() { view_->hide(); }

bool SheepRingPanel::isVisible() const { return view_->isVisible(); }

void SheepRingPanel::setCatchesClicks(bool catches) {
    if (catches == catches_) return;
    catches_ = catches;
    // The attribute decides inside Qt and the window flag at the window system; the two must
    // change together.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents, !catches);
    // On a window that exists the flag changes its input shape in place; before, it is taken at creation.
    if (QWindow* window = view_->windowHandle()) {
        window->setFlag(Qt::WindowTransparentForInput, !catches);
    } else {
        // setWindowFlag hides a widget that is shown, so it is used only while no window exists.
        view_->setWindowFlag(Qt::WindowTransparentForInput, !catches);
    }
    // The wash has to appear or vanish with the new state.
    view_->update();
}

void SheepRingPanel::setCursor(Cursor cursor) {
    switch (cursor) {
    case Cursor::arrow: view_->setCursor(Qt::ArrowCursor); break;
    case Cursor::pointingHand: view_->setCursor(Qt::PointingHandCursor); break;
    case Cursor::closedHand: view_->setCursor(Qt::ClosedHandCursor); break;
    }
}

QWidget* SheepRingPanel::contentView() const { return view_.get(); }

} // namespace fernlow::wallpaper
