#include "App/Tray/CloudLambPainter.h"

#include "App/Portraits/SheepShapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace fernlow::app {

namespace {

// Drawn on a grid of 22 units, the panel icon size the pictures are designed at.
constexpr double grid = 22;
const QColor cloudFill(250, 250, 252);
const QColor cloudLine(84, 92, 108);
const QColor face(58, 54, 62);
const QColor eye(250, 250, 252);
const QColor badge(232, 112, 106);

constexpr int sizes[] = {16, 22, 24, 32, 44, 48, 64, 128};

QPainterPath cloudShape() {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(7, 12.2), 4.6, 4.6);
    path.addEllipse(QPointF(11.6, 9.2), 5.8, 5.8);
    path.addEllipse(QPointF(16.2, 12.4), 4.3, 4.3);
    path.addRoundedRect(QRectF(3.2, 11.0, 16.6, 6.8), 3.2, 3.2);
    return path.simplified();
}

void drawEyeOpen(QPainter& p, QPointF at) {
    p.setPen(Qt::NoPen);
    p.setBrush(eye);
    p.drawEllipse(at, 0.75, 0.85);
}

void drawEyeArc(QPainter& p, QPointF at) {
    QPen pen(eye, 0.7, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(at + QPointF(-0.9, 0.35));
    arc.quadTo(at + QPointF(0, -0.85), at + QPointF(0.9, 0.35));
    p.drawPath(arc);
}

void drawEyeShut(QPainter& p, QPointF at) {
    QPen pen(eye, 0.7, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(at + QPointF(-0.85, 0.1), at + QPointF(0.85, 0.1));
}

// A dark line over a wider light one of the cloud's colour, with round ends and joins.
void strokeWithHalo(QPainter& p, const QPainterPath& path, double haloWidth, double lineWidth) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(cloudFill, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(cloudLine, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void drawLamb(QPainter& p, CloudLamb lamb) {
    p.setPen(QPen(cloudLine, 1.1));
    p.setBrush(cloudFill);
    p.drawPath(cloudShape());

    // Ears, then the face over them.
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    SheepShapes::ears(p, QPointF(7.7, 12.2), QPointF(15.3, 12.2), 24, QSizeF(1.9, 0.95));
    p.drawEllipse(QPointF(11.5, 13.4), 3.5, 3.2);

    const QPointF left(10.2, 13.1), right(12.8, 13.1);
    switch (lamb) {
    case CloudLamb::happy:
        drawEyeArc(p, left);
        drawEyeArc(p, right);
        break;
    case CloudLamb::wink:
        drawEyeOpen(p, left);
        drawEyeArc(p, right);
        break;
    case CloudLamb::sleep:
        drawEyeShut(p, left);
        drawEyeShut(p, right);
        break;
    case CloudLamb::idle:
    case CloudLamb::visit:
    case CloudLamb::reconnecting:
        drawEyeOpen(p, left);
        drawEyeOpen(p, right);
        break;
    }

    switch (lamb) {
    case CloudLamb::visit:
        // Someone came by: a small heart at the cloud's shoulder.
        {
            p.setPen(QPen(cloudFill, 0.8));
            p.setBrush(badge);
            QPainterPath heart;
            QPointF c(18.2, 5.4);
            heart.moveTo(c + QPointF(0, 2.1));
            heart.cubicTo(c + QPointF(-3.0, 0.2), c + QPointF(-1.6, -2.4), c + QPointF(0, -0.8));
            heart.cubicTo(c + QPointF(1.6, -2.4), c + QPointF(3.0, 0.2), c + QPointF(0, 2.1));
            p.drawPath(heart);
        }
        break;
    case CloudLamb::sleep: {
        QPainterPath z;
        z.moveTo(17.0, 2.6);
        z.lineTo(19.6, 2.6);
        z.lineTo(17.0, 5.4);
        z.lineTo(19.6, 5.4);
        // A light halo under the dark mark keeps it readable on dark panels.
        strokeWithHalo(p, z, 2.0, 0.9);
        break;
    }
    case CloudLamb::reconnecting: {
        // Three dots: still trying.
        p.setPen(QPen(cloudFill, 0.7));
        p.setBrush(cloudLine);
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(15.6 + 1.9 * i, 4.0), 0.8, 0.8);
        break;
    }
    case CloudLamb::idle:
    case CloudLamb::happy:
    case CloudLamb::wink: break;
    }
}

// A transparent square of `pixels` drawn on in the lamb's grid units.
template <class Draw> QImage onCanvas(int pixels, Draw draw) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / grid, pixels / grid);
    draw(p);
    return image;
}

} // namespace

QImage CloudLambPainter::draw(CloudLamb lamb, int pixels) {
    return onCanvas(pixels, [&](QPainter& p) { drawLamb(p, lamb); });
}

QImage CloudLambPainter::drawChevron(int pixels) {
    return onCanvas(pixels, [](QPainter& p) {
        // A halo first, so the chevron reads on any panel colour.
        QPainterPath chevron;
        chevron.moveTo(6.5, 13.5);
        chevron.lineTo(11, 9);
        chevron.lineTo(15.5, 13.5);
        strokeWithHalo(p, chevron, 3.6, 1.8);
    });
}

QImage CloudLambPainter::drawPair(int pixels) {
    // Two lambs side by side, the second a little behind and smaller: each is the idle lamb in its own cloud.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int back = static_cast<int>(std::lround(pixels * 0.74));
    const int front = static_cast<int>(std::lround(pixels * 0.82));
    p.drawImage(QPointF(pixels - back, pixels * 0.02), draw(CloudLamb::idle, back));
    p.drawImage(QPointF(0, pixels - front), draw(CloudLamb::idle, front));
    return image;
}

QIcon CloudLambPainter::pairIcon() {
    QIcon icon;
    for (int pixels : sizes) icon.addPixmap(QPixmap::fromImage(drawPair(pixels)));
    return icon;
}

QIcon CloudLambPainter::icon(CloudLamb lamb) {
    QIcon icon;
    for (int pixels : sizes) icon.addPixmap(QPixmap::fromImage(draw(lamb, pixels)));
    return icon;
}

QIcon CloudLambPainter::chevronIcon() {
    QIcon icon;
    for (int pixels : sizes) icon.addPixmap(QPixmap::fromImage(drawChevron(pixels)));
    return icon;
}

} // namespace fernlow::app
