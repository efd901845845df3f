#pragma once

#include <QPainter>
#include <QPointF>
#include <QSizeF>

namespace fernlow::app {

// The parts of a sheep that every painter of the program draws alike, at whatever scale the painter is set to.
namespace SheepShapes {

// Two ears as ellipses of half-axes `radii`, centred on `left` and `right` and tilted outwards by `tiltDegrees`, in
// the painter's current pen and brush.
void ears(QPainter& p, QPointF left, QPointF right, double tiltDegrees, QSizeF radii);

} // namespace SheepShapes

} // namespace fernlow::app
