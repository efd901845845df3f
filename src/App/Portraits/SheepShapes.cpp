/*
 * Draws both ears with one lambda and mirrored angles, so a positive tilt lowers the outer ends;
 * the painter's transform is restored after each.
 */
#include "App/Portraits/SheepShapes.h"

namespace fernlow::app {

void SheepShapes::ears(QPainter& p, QPointF left, QPointF right, double tiltDegrees, QSizeF radii) {
    const auto ear = [&](QPointF centre, double degrees) {
        p.save();
        p.translate(centre);
        p.rotate(degrees);
        p.drawEllipse(QPointF(0, 0), radii.width(), radii.height());
        p.restore();
    };
    ear(left, -tiltDegrees);
    ear(right, tiltDegrees);
}

} // namespace fernlow::app
