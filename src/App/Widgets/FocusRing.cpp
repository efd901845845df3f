#include "App/Widgets/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace fernlow::app {

namespace {

constexpr const char* ringName = "focusRing";
// How far the ring stands outside the ringed control, and how thick it is drawn.
constexpr double outset = 2.5;
constexpr double thickness = 2.5;

bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace

FocusRing* FocusRing::install(QWidget& panel) {
    if (FocusRing* ring = of(panel)) return ring;
    return new FocusRing(panel);
}

FocusRing* FocusRing::of(const QWidget& panel) {
    for (QObject* child : panel.children()) {
        if (auto* ring = dynamic_cast<FocusRing*>(child)) return ring;
    }
    return nullptr;
}

FocusRing::FocusRing(QWidget& panel) : QWidget(&panel) {
    setObjectName(ringName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(panel.rect());
    hide();
    // The focus events of every control inside the panel, which the panel itself never sees.
    qApp->installEventFilter(this);
    if (QWidget* focused = QApplication::focusWidget(); focused && panel.isAncestorOf(focused)) {
        follow(focused, false);
    }
}

QRectF FocusRing::ring() const {
    QWidget* panel = parentWidget();
    if (!target_ || !panel || !isVisible()) return {};
    const QRect shown(target_->mapTo(panel, QPoint(0, 0)), target_->size());
    return QRectF(shown).adjusted(-outset, -outset, outset, outset);
}

void FocusRing::follow(QWidget* focused, bool keyboard) {
    QWidget* panel = parentWidget();
    QWidget* ringed = nullptr;
    if (focused && panel && panel->isAncestorOf(focused) && (keyboard || takesText(focused))) {
        ringed = focused;
        if (auto* named = qobject_cast<QWidget*>(focused->property(targetProperty).value<QObject*>())) {
            if (named == panel || panel->isAncestorOf(named)) ringed = named;
        }
    }
    target_ = ringed;
    setGeometry(panel ? panel->rect() : QRect());
    setVisible(ringed != nullptr);
    if (ringed) raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    QWidget* panel = parentWidget();
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && panel && panel->isAncestorOf(widget)) {
            follow(widget, byKeyboard(static_cast<QFocusEvent*>(event)->reason()));
        }
        break;
    case QEvent::FocusOut:
        if (target_ && (watched == target_ || target_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
            // The focus may only pass to another window for a moment (a menu); it comes back with its own event.
            follow(nullptr, false);
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Hide:
    case QEvent::Show:
        if (watched == panel) {
            setGeometry(panel->rect());
        } else if (auto* widget = qobject_cast<QWidget*>(watched);
                   target_ && widget && (widget == target_.data() || widget->isAncestorOf(target_.data()))) {
            // The ringed control, or a box it sits in, moved, changed its size or went out of sight.
            if (event->type() == QEvent::Hide) follow(nullptr, false);
            update();
        }
        break;
    case QEvent::ChildAdded:
        // A control added to the panel after the ring would stand over it.
        if (watched == panel && isVisible()) raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    const QRectF around = ring();
    if (around.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlphaF(0.85f);
    painter.setPen(QPen(colour, thickness));
    painter.setBrush(Qt::NoBrush);
    // Round controls get a round ring; wide ones a capsule's ends, as far as their height allows.
    const double radius = std::min(around.height() / 2, std::max(8.0, std::min(around.width(), around.height()) / 2));
    const double half = thickness / 2;
    painter.drawRoundedRect(around.adjusted(half, half, -half, -half), radius, radius);
}

} // namespace fernlow::app
