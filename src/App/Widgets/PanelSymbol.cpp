/*
 * Draws small vector symbols at whatever size is asked for. Each symbol is a path on a 24 x 24
 * grid with y pointing down; paint() scales that grid into the given box and either fills the path
 * or strokes it with a round pen. The choice and the pen width come from two further switches, so
 * a new symbol needs an entry in path(), filled() and strokeWidth(). icon() reuses paint() to make
 * pixmaps.
 */
#include "App/Widgets/PanelSymbol.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace fernlow::app {

namespace {

using Name = PanelSymbol::Name;

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

// The parts overlap, and a QPainterPath fills by the odd-even rule, which would leave holes where
// two of them meet. simplified() merges them into one outline.
QPainterPath cloud() {
    QPainterPath p;
    p.addEllipse(QPointF(9, 13), 5, 5);
    p.addEllipse(QPointF(14.5, 10.5), 6, 6);
    p.addRoundedRect(QRectF(3, 13, 18.5, 6.5), 3.2, 3.2);
    p.addEllipse(QPointF(19, 15), 3.4, 3.4);
    return p.simplified();
}

QPainterPath gear() {
    QPainterPath teeth;
    constexpr int count = 8;
    for (int i = 0; i < count; ++i) {
        // The teeth stand 360 / 8 = 45 degrees apart.
        const double a = i * 2 * std::numbers::pi / count;
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-1.9, -10, 3.8, 5), 0.9, 0.9);
        QTransform turn;
        // The transform applies in reverse order of the calls: a tooth, drawn pointing up from the
        // origin, is first turned and then moved to the centre of the grid. Tooth 0 spans y from 2
        // to 7, and tooth 2, turned by 90 degrees, spans x from 17 to 22.
        turn.translate(12, 12);
        turn.rotateRadians(a);
        teeth.addPath(turn.map(tooth));
    }
    // The disc reaches up to y = 4.8, so the inner ends of the teeth sink into it and join without
    // a seam. The hole is cut last, from the joined shape.
    QPainterPath ring = circle(12, 12, 7.2).united(teeth);
    return ring.subtracted(circle(12, 12, 3.2));
}

QPainterPath hand() {
    // A pointing finger with its palm, the fingertip ringed by a tap.
    QPainterPath p;
    p.addRoundedRect(QRectF(9, 5, 3.6, 11), 1.8, 1.8);
    p.addRoundedRect(QRectF(8, 12, 10.5, 9.5), 3.5, 3.5);
    p.addRoundedRect(QRectF(12.2, 10.2, 3, 5), 1.5, 1.5);
    p.addRoundedRect(QRectF(15, 11, 3, 5), 1.5, 1.5);
    p.addRoundedRect(QRectF(5.4, 13.5, 4.6, 2.8), 1.4, 1.4);
    QPainterPath filled = p.simplified();
    QPainterPath tap;
    tap.addEllipse(QPointF(10.8, 5.5), 4.6, 4.6);
    // Taking the smaller circle from the larger leaves a band 1.2 wide around the fingertip.
    tap = tap.subtracted(circle(10.8, 5.5, 3.4));
    QPainterPath clip;
    // Just the part of the band above y = 5.2 is kept, so it reads as an arc over the finger and
    // does not run across the hand.
    clip.addRect(QRectF(0, 0, 24, 5.2));
    return filled.united(tap.intersected(clip));
}

} // namespace

// Symbols that are filled return closed outlines; the stroked ones may consist of open lines.
// Angles follow Qt: degrees, counter-clockwise, with 0 at three o'clock, and a negative sweep runs
// clockwise.
QPainterPath PanelSymbol::path(Name name) {
    QPainterPath p;
    switch (name) {
    case Name::xmark:
        p.moveTo(6, 6); p.lineTo(18, 18); p.moveTo(18, 6); p.lineTo(6, 18);
        break;
    case Name::checkmark:
        p.moveTo(5, 12.5); p.lineTo(10, 17.5); p.lineTo(19, 6.5);
        break;
    case Name::chevronForward:
        p.moveTo(9, 5); p.lineTo(16, 12); p.lineTo(9, 19);
        break;
    case Name::plus:
        p.moveTo(12, 5); p.lineTo(12, 19); p.moveTo(5, 12); p.lineTo(19, 12);
        break;
    case Name::chevronDown:
        p.moveTo(6, 9.5); p.lineTo(12, 15.5); p.lineTo(18, 9.5);
        break;
    case Name::arrowUpRight:
        p.moveTo(7, 17); p.lineTo(17, 7); p.moveTo(9, 7); p.lineTo(17, 7); p.lineTo(17, 15);
        break;
    case Name::chartBarFill:
        // The bars share a baseline at y = 21 and do not overlap, so they need no merging.
        p.addRoundedRect(QRectF(3.5, 13, 4.5, 8), 1.2, 1.2);
        p.addRoundedRect(QRectF(9.75, 4, 4.5, 17), 1.2, 1.2);
        p.addRoundedRect(QRectF(16, 9, 4.5, 12), 1.2, 1.2);
        break;
    case Name::handTapFill:
        return hand();
    case Name::cloudFill:
        return cloud();
    case Name::pencilAndScribble:
        // A pencil laid at a slant, and a wave written under it.
        p.moveTo(13, 15); p.lineTo(20.5, 4.5);
        p.moveTo(12.4, 16.6); p.lineTo(12.9, 15.2);
        p.moveTo(3, 19); p.cubicTo(5, 15, 7, 15, 8, 18); p.cubicTo(9, 21, 11, 20.5, 12.5, 18.5);
        break;
    case Name::playFill:
        p.moveTo(7, 4.5); p.lineTo(19.5, 12); p.lineTo(7, 19.5); p.closeSubpath();
        break;
    case Name::gearshape:
        return gear();
    case Name::power:
        p.moveTo(12, 3.5); p.lineTo(12, 11);
        p.arcMoveTo(QRectF(4.5, 5, 15, 15), 55);
        p.arcTo(QRectF(4.5, 5, 15, 15), 55, 430);
        break;
    case Name::antenna:
        p.addEllipse(QPointF(12, 10), 1.4, 1.4);
        p.moveTo(12, 12); p.lineTo(12, 20.5);
        // Each radius gives two arcs of 70 degrees, one centred on 180 (145 to 215) and one on 0
        // (-35 to 35). arcMoveTo lifts the pen to the start of each arc; without it arcTo would
        // draw a line from the previous point.
        for (double r : {4.5, 8.5}) {
            const QRectF box(12 - r, 10 - r, 2 * r, 2 * r);
            p.arcMoveTo(box, 145); p.arcTo(box, 145, 70);
            p.arcMoveTo(box, -35); p.arcTo(box, -35, 70);
        }
        break;
    case Name::playRectangle:
        p.addRoundedRect(QRectF(3, 5, 18, 14), 3, 3);
        p.moveTo(10, 9); p.lineTo(15, 12); p.lineTo(10, 15); p.closeSubpath();
        break;
    case Name::cursorMotion:
        p.moveTo(10, 4); p.lineTo(10, 18); p.lineTo(13.5, 14.8); p.lineTo(16, 20); p.lineTo(18, 19);
        p.lineTo(15.6, 14); p.lineTo(20, 13.6); p.closeSubpath();
        p.moveTo(2.5, 9); p.lineTo(6.5, 9); p.moveTo(3.5, 13); p.lineTo(6.5, 13);
        break;
    case Name::speedometer:
        // The dial runs clockwise from 200 degrees over the top to -20, leaving 140 degrees open
        // at the bottom. Its box is centred on (12, 13), where the needle starts.
        p.arcMoveTo(QRectF(3, 4, 18, 18), 200);
        p.arcTo(QRectF(3, 4, 18, 18), 200, -220);
        p.moveTo(12, 13); p.lineTo(16, 8.5);
        p.addEllipse(QPointF(12, 13), 1.2, 1.2);
        break;
    case Name::pauseCircle:
        p.addEllipse(QPointF(12, 12), 9, 9);
        p.moveTo(10, 8.5); p.lineTo(10, 15.5); p.moveTo(14, 8.5); p.lineTo(14, 15.5);
        break;
    case Name::playCircle:
        p.addEllipse(QPointF(12, 12), 9, 9);
        p.moveTo(10, 8.5); p.lineTo(15.5, 12); p.lineTo(10, 15.5); p.closeSubpath();
        break;
    case Name::playCircleFill: {
        QPainterPath triangle;
        // The triangle is cut out of the disc, so the background shows through it.
        triangle.moveTo(9.6, 7.6); triangle.lineTo(16.6, 12); triangle.lineTo(9.6, 16.4); triangle.closeSubpath();
        return circle(12, 12, 10).subtracted(triangle);
    }
    case Name::arrowCounterclockwise:
        // The sweep ends at -150, which is 210 degrees, and leaves a gap of 60 on the left. The
        // arrowhead sits by the start of the arc.
        p.arcMoveTo(QRectF(4, 4, 16, 16), 150);
        p.arcTo(QRectF(4, 4, 16, 16), 150, -300);
        p.moveTo(4.4, 4.8); p.lineTo(5.1, 9.7); p.lineTo(9.8, 8.6);
        break;
    case Name::tshirt:
        p.moveTo(9, 4); p.cubicTo(10, 6.2, 14, 6.2, 15, 4); p.lineTo(21, 7); p.lineTo(19, 11.5); p.lineTo(17, 10.6);
        p.lineTo(17, 20); p.lineTo(7, 20); p.lineTo(7, 10.6); p.lineTo(5, 11.5); p.lineTo(3, 7); p.closeSubpath();
        break;
    case Name::desktopPanel:
        // A screen with its panel strip along the top.
        p.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
        p.moveTo(3.5, 8.5); p.lineTo(20.5, 8.5);
        break;
    case Name::faceSmiling:
        p.addEllipse(QPointF(12, 12), 9, 9);
        // The eyes are stroked too, but with radii of 0.6 and 0.9 a pen 1.8 wide closes their
        // insides, so they appear as solid dots.
        p.addEllipse(QPointF(9, 10), 0.6, 0.9);
        p.addEllipse(QPointF(15, 10), 0.6, 0.9);
        p.moveTo(8, 14); p.cubicTo(10, 17.5, 14, 17.5, 16, 14);
        break;
    case Name::trayIcon:
        // A screen with a small icon in the corner of its panel.
        p.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
        p.moveTo(3.5, 16); p.lineTo(20.5, 16);
        p.addEllipse(QPointF(17.2, 18), 0.7, 0.7);
        break;
    }
    return p;
}

// The answer must suit the path: filling closes open lines, so a chevron would turn into a
// triangle. Names are no guide, as gearshape is filled as well. With no default label, a compiler
// can warn when a new name is left out.
bool PanelSymbol::filled(Name name) {
    switch (name) {
    case Name::chartBarFill:
    case Name::handTapFill:
    case Name::cloudFill:
    case Name::playFill:
    case Name::gearshape:
    case Name::playCircleFill:
        return true;
    case Name::xmark:
    case Name::checkmark:
    case Name::chevronForward:
    case Name::arrowUpRight:
    case Name::pencilAndScribble:
    case Name::power:
    case Name::antenna:
    case Name::playRectangle:
    case Name::cursorMotion:
    case Name::speedometer:
    case Name::pauseCircle:
    case Name::playCircle:
    case Name::arrowCounterclockwise:
    case Name::tshirt:
    case Name::desktopPanel:
    case Name::faceSmiling:
    case Name::trayIcon:
    case Name::plus:
    case Name::chevronDown:
        return false;
    }
    return false;
}

// Widths are in grid units and scale with the symbol: 2.6 in a box of 13 comes out as 2.6 * 13 /
// 24, about 1.4. For filled symbols paint() does not use the value.
double PanelSymbol::strokeWidth(Name name) {
    switch (name) {
    case Name::xmark:
    case Name::checkmark:
    case Name::chevronForward:
    case Name::plus:
    case Name::chevronDown:
        return 2.6;
    case Name::arrowUpRight:
    case Name::chartBarFill:
    case Name::handTapFill:
    case Name::cloudFill:
    case Name::pencilAndScribble:
    case Name::playFill:
    case Name::gearshape:
    case Name::power:
    case Name::antenna:
    case Name::playRectangle:
    case Name::cursorMotion:
    case Name::speedometer:
    case Name::pauseCircle:
    case Name::playCircle:
    case Name::playCircleFill:
    case Name::arrowCounterclockwise:
    case Name::tshirt:
    case Name::desktopPanel:
    case Name::faceSmiling:
    case Name::trayIcon:
        return 1.8;
    }
    return 1.8;
}

void PanelSymbol::paint(QPainter& painter, Name name, const QRectF& box, const QColor& colour) {
    const double side = std::min(box.width(), box.height());
    // An empty box returns before save(), so the painter's state stack stays balanced.
    if (side <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol takes the largest square centred in the box. In a box of 40 x 24 at the origin
    // the side is 24 and the symbol starts at x = 20 - 12 = 8. Moving comes before scaling,
    // because the offset is in the caller's units.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    if (filled(name)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(path(name));
    } else {
        QPen pen(colour, strokeWidth(name), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path(name));
    }
    painter.restore();
}

QIcon PanelSymbol::icon(Name name, const QColor& colour, int size) {
    QIcon icon;
    // A size of 16 gives pixmaps of 16 and 32 pixels, for normal and double density.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is changed and copied into the icon.
            QPainter painter(&pixmap);
            paint(painter, name, QRectF(0, 0, size * scale, size * scale), colour);
        }
        // The ratio is set after painting, since the box above counts pixels. Set earlier, it
        // would make the painter scale by 2 and push most of the larger symbol off the pixmap.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace fernlow::app
