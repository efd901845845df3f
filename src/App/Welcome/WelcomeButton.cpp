/*
 * Maps between widget pixels and design points by one factor, current width over design width, so
 * that the painter and the click shape share the same coordinates.
 */
#include "App/Welcome/WelcomeButton.h"

#include <QPainter>

namespace fernlow::app {

WelcomeButton::WelcomeButton(QSizeF design, QWidget* parent) : QPushButton(parent), design_(design) {
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    resize(design.toSize());
}

void WelcomeButton::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

void WelcomeButton::setShape(QPainterPath shape) { shape_ = std::move(shape); }

double WelcomeButton::scale() const { return design_.width() > 0 ? width() / design_.width() : 1.0; }

void WelcomeButton::paintEvent(QPaintEvent*) {
    if (!painter_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale(), scale());
    painter_(p, *this);
}

// The click is divided by the scale before the test: at twice the design width, pixel 40 is tested
// as design point 20.
bool WelcomeButton::hitButton(const QPoint& pos) const {
    if (shape_.isEmpty()) return rect().contains(pos);
    const double s = scale();
    return shape_.contains(QPointF(pos.x() / s, pos.y() / s));
}

} // namespace fernlow::app
