/*
 * Paints one sheep from plain shapes in a square of 100 by 100 design units, so that one drawing
 * serves every widget size. The constructor copies the look and fixes the size, and paintEvent
 * then works from back to front, later shapes covering earlier ones. Wool, legs, face, scarf and
 * petals take their colours through muted, while the eyes and the flower's centre keep theirs when
 * dimmed. setOpacity only stores its value and schedules the repaint that uses it.
 */
#include "App/Portraits/FriendPortrait.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fernlow::app {

namespace {

QColor rgb(std::uint32_t value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

QColor muted(QColor colour, bool dim) {
    if (!dim) return colour;
    // Half the saturation and a little darker, so that a friend who is away reads as faded, not as another colour.
    float h, s, l, a;
    colour.getHslF(&h, &s, &l, &a);
    // Hue and alpha stay: saturation 0.8 and lightness 0.5 become 0.36 and 0.45. A grey has no
    // hue; Qt reports -1 for it and accepts that value back here.
    return QColor::fromHslF(h, s * 0.45f, l * 0.9f, a);
}

} // namespace

FriendPortrait::FriendPortrait(const scene::SheepLook& look, int size, bool dim, QWidget* parent)
    : QWidget(parent), look_(look), dim_(dim) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FriendPortrait::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void FriendPortrait::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget is square, so its width alone gives the scale: at 50 points wide, u is 0.5 and
    // the design point (50, 50) lands on (25, 25).
    const double u = width() / 100.0;
    painter.scale(u, u);
    painter.setPen(Qt::NoPen);

    const QColor wool = muted(rgb(look_.woolColor()), dim_);
    const QColor shade = wool.darker(112);
    // Legs, then the fleece as a cloud of puffs, then the face in front.
    painter.setBrush(muted(QColor(58, 52, 50), dim_));
    // Each x is the middle of a leg, so the first spans 30.5 to 37.5. The body drawn next hides
    // the tops.
    for (double x : {34.0, 46.0, 58.0, 68.0}) painter.drawRoundedRect(QRectF(x - 3.5, 70, 7, 18), 3.5, 3.5);
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(18, 40, 66, 40));
    painter.setBrush(wool);
    const QPointF puffs[] = {{30, 52}, {44, 44}, {58, 44}, {72, 52}, {36, 66}, {52, 68}, {68, 66}, {52, 56}};
    for (const QPointF& puff : puffs) painter.drawEllipse(puff, 14, 13);

    painter.setBrush(muted(QColor(70, 60, 56), dim_));
    painter.drawEllipse(QRectF(10, 36, 26, 30));
    painter.setBrush(wool);
    painter.drawEllipse(QPointF(23, 36), 10, 8);
    painter.setBrush(QColor(250, 250, 248));
    painter.drawEllipse(QPointF(18, 50), 3.2, 3.6);
    painter.drawEllipse(QPointF(28, 50), 3.2, 3.6);
    painter.setBrush(QColor(20, 20, 24));
    painter.drawEllipse(QPointF(18.5, 51), 1.6, 1.9);
    painter.drawEllipse(QPointF(28.5, 51), 1.6, 1.9);

    if (look_.scarf) {
        painter.setBrush(muted(rgb(look_.scarfColor()), dim_));
        QPainterPath scarf;
        scarf.addRoundedRect(QRectF(16, 62, 22, 7), 3.5, 3.5);
        scarf.addRoundedRect(QRectF(30, 64, 6, 14), 3, 3);
        painter.drawPath(scarf.simplified());
    }
    if (look_.flower) {
        const auto colour = scene::srgb(*look_.flower);
        painter.setBrush(muted(QColor::fromRgbF(colour[0], colour[1], colour[2]), dim_));
        for (int petal = 0; petal < 5; ++petal) {
            // Petals sit 72 degrees apart, the first at (40.2, 32). Each reaches to within 0.8 of
            // the middle, so the centre disc of radius 2.4 closes the gap between them.
            const double angle = petal * 2 * 3.14159265358979 / 5;
            painter.drawEllipse(QPointF(36 + 4.2 * std::cos(angle), 32 + 4.2 * std::sin(angle)), 3.4, 3.4);
        }
        painter.setBrush(QColor(255, 236, 150));
        painter.drawEllipse(QPointF(36, 32), 2.4, 2.4);
    }
}

} // namespace fernlow::app
