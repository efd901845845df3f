#include "App/Widgets/MeadowClose.h"

#include "App/Widgets/PanelSymbol.h"
#include "SceneBase/Text.h"

#include <QPainter>

namespace fernlow::app {

MeadowClose::MeadowClose(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("close");
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Reached with Tab, not taken by a click, so the ring below shows only where the keyboard put the focus.
    setFocusPolicy(Qt::TabFocus);
    const QString close = QString::fromStdString(scene::L("关闭", "Close"));
    setToolTip(close);
    setAccessibleName(close);
}

void MeadowClose::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor circle = primary;
    circle.setAlphaF(static_cast<float>(circleOpacity()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(rect()));
    QColor secondary = primary;
    secondary.setAlphaF(0.6f);
    // The cross is as tall as an 11-pixel letter.
    PanelSymbol::paint(painter, PanelSymbol::Name::xmark, QRectF(QPointF(13 - 6.5, 13 - 6.5), QSizeF(13, 13)),
                       secondary);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void MeadowClose::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MeadowClose::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace fernlow::app
