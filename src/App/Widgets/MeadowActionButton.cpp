/*
 * Draws a push button as a filled capsule without the platform style. The size follows the text
 * and font, and each paint asks for the fill and label colours anew from the palette's darkness
 * and the enabled state.
 */
#include "App/Widgets/MeadowActionButton.h"

#include "App/Widgets/MeadowStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace fernlow::app {

namespace {

constexpr int padding = 17;
constexpr int leastHeight = 32;

} // namespace

MeadowActionButton::MeadowActionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Maximum lets a layout shrink the button but not stretch it past its hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QColor MeadowActionButton::fill(bool dark, bool enabled) {
    QColor colour = MeadowStyle::accent(dark);
    colour.setAlphaF(enabled ? 1.0f : 0.13f);
    return colour;
}

// A disabled label takes the accent itself, because the fill behind it has faded to 13 %.
QColor MeadowActionButton::label(bool dark, bool enabled) {
    if (!enabled) {
        QColor colour = MeadowStyle::accent(dark);
        colour.setAlphaF(0.82f);
        return colour;
    }
    return dark ? QColor(Qt::black) : QColor(Qt::white);
}

// A text 60 pixels wide gives 60 + 2 * 17 = 94; a font 16 high needs 24, so the least height of 32
// applies.
QSize MeadowActionButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * padding, std::max(leastHeight, metrics.height() + 8));
}

void MeadowActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(isDown()));
    const bool dark = MeadowStyle::isDark(*this);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fill(dark, isEnabled()));
    painter.setPen(label(dark, isEnabled()));
    painter.setFont(font());
    // A button made narrower than its hint shortens the text with an ellipsis.
    painter.drawText(box.adjusted(padding, 0, -padding, 0), Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 2 * padding));
}

} // namespace fernlow::app
