/*
 * Draws a flower whose stem height shows a time relative to a peak. layout() turns the numbers
 * into scale, stem and leaves without painting, and paint() draws from that result in a coordinate
 * system with its origin at the foot of the stem and negative y pointing up. The index picks the
 * colours and petals as well as the side to which the flower turns. Painting runs from back to
 * front: tuft, stem, leaves, petals, then the centre.
 */
#include "App/Art/CompanionFlower.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fernlow::app {

namespace {

constexpr std::array<CompanionFlower::Variety, CompanionFlower::varieties> table{{
    {0xFCF7E0, 0xDFC77F, 0xCA821B, 10, 4.0, 4.0},
    {0xF3B2A2, 0xCB7265, 0xA45035, 6, 8.0, -6.0},
    {0x9DB4E4, 0x6C89C1, 0xC48530, 14, 3.0, 0.0},
    {0xEFC04E, 0xDD8F26, 0x864821, 9, 5.0, 6.0},
    {0xC6A6D8, 0x9563AE, 0x644083, 5, 8.0, -4.0},
    {0xFFFAE9, 0xE2CCAB, 0xDD9E27, 10, 4.4, -8.0},
    {0xF69B69, 0xD1583E, 0xA73427, 13, 4.0, 1.0},
}};

constexpr std::array<double, 3> leafPositions{0.24, 0.46, 0.67};
// Below this much stem above a leaf, the leaf is left out.
constexpr double leafRoom = 24;
// Leaves reach full size on a stem this tall.
constexpr double fullLeafStem = 55;

QColor rgb(std::uint32_t value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

QPointF cubic(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double t) {
    const double u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

// The point at a share of the cubic's arc length, as a path trimmed to that share ends there.
QPointF alongLength(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double share) {
    // Equal steps of the curve parameter do not cover equal distances, so the curve is sampled and
    // its running length is searched for the wanted share.
    constexpr int steps = 512;
    std::vector<QPointF> points(steps + 1);
    std::vector<double> lengths(steps + 1, 0.0);
    for (int i = 0; i <= steps; ++i) points[i] = cubic(a, b, c, d, static_cast<double>(i) / steps);
    for (int i = 1; i <= steps; ++i) {
        const QPointF delta = points[i] - points[i - 1];
        lengths[i] = lengths[i - 1] + std::hypot(delta.x(), delta.y());
    }
    const double target = std::clamp(share, 0.0, 1.0) * lengths.back();
    for (int i = 1; i <= steps; ++i) {
        if (lengths[i] >= target) {
            const double piece = lengths[i] - lengths[i - 1];
            // Interpolates within the segment that reaches the target. If all the points coincide,
            // the piece is zero and the start point is returned instead of dividing by zero.
            const double f = piece > 0 ? (target - lengths[i - 1]) / piece : 0;
            return points[i - 1] + (points[i] - points[i - 1]) * f;
        }
    }
    return points.back();
}

} // namespace

const CompanionFlower::Variety& CompanionFlower::variety(int index) {
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: -1 selects the last variety.
    const int wrapped = ((index % varieties) + varieties) % varieties;
    return table[static_cast<std::size_t>(wrapped)];
}

CompanionFlower::Layout CompanionFlower::layout(double width, double height, double seconds, double peak) {
    Layout out;
    out.scale = std::min(width / boxWidth, height / boxHeight);
    // Written as a negation so that NaN ends here too, along with zero and negative times; no stem
    // or leaves are computed for them.
    if (!(seconds > 0)) return out;
    // A peak below 1 counts as 1. The stem is just over 22 for a tiny time and 115 at the peak; 30
    // seconds of a peak of 60 gives 0.5 * 93 + 22 = 68.5.
    const double stem = seconds / std::max(peak, 1.0) * 93 + 22;
    out.stemHeight = stem;
    const double grown = std::min(stem / fullLeafStem, 1.0);
    for (std::size_t leaf = 0; leaf < 3; ++leaf) {
        // With a stem of 68.5 the room above the leaves is about 52, 37 and 22.6, so the first two
        // are drawn and the top one is left out.
        out.leaves[leaf] = stem * (1 - leafPositions[leaf]) > leafRoom;
        out.leafScale[leaf] = leaf == 2 ? 0.7 * grown : grown;
    }
    return out;
}

void CompanionFlower::paint(QPainter& p, double width, double height, int index, double seconds, double peak) {
    const Layout shape = layout(width, height, seconds, peak);
    const Variety& kind = variety(index);
    // Even indices bend to one side and odd ones to the other, so neighbouring flowers do not all
    // lean alike.
    const double side = index % 2 == 0 ? -1.0 : 1.0;
    const double lean = kind.tipOffset;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width / 2, height - 3);
    p.scale(shape.scale, shape.scale);

    QPainterPath tuft;
    tuft.moveTo(0, 0);
    tuft.quadTo(-2, -8, -10, -12);
    tuft.moveTo(0, 0);
    tuft.quadTo(2, -8, 10, -8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb(0x93A47B), 1.5));
    p.drawPath(tuft);

    // Without any time only the tuft remains. The painter must be restored on this path as well.
    if (shape.stemHeight <= 0) {
        p.restore();
        return;
    }
    const double stemHeight = shape.stemHeight;
    const QPointF foot(0, 0);
    const QPointF first(8 * side, -0.46 * stemHeight);
    const QPointF second(lean - 7 * side, -0.57 * stemHeight);
    const QPointF tip(lean, -stemHeight);
    QPainterPath stem;
    stem.moveTo(foot);
    stem.cubicTo(first, second, tip);
    p.setPen(QPen(rgb(0x597E48), 1.8));
    p.drawPath(stem);

    QPainterPath leafShape;
    leafShape.moveTo(0, 0);
    leafShape.quadTo(2, -13, 21, -19);
    leafShape.quadTo(15, -4, 0, 0);
    for (std::size_t leaf = 0; leaf < 3; ++leaf) {
        if (!shape.leaves[leaf]) continue;
        const QPointF base = alongLength(foot, first, second, tip, leafPositions[leaf]);
        // The middle leaf points away from the other two. The negative horizontal scale below
        // mirrors the one leaf shape, which is drawn to the right.
        const double mirror = leaf == 1 ? -side : side;
        p.save();
        p.translate(base);
        p.scale(mirror * shape.leafScale[leaf], shape.leafScale[leaf]);
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(leaf == 0 ? 0x688455 : 0x91A066));
        p.drawPath(leafShape);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rgb(0x516B3F), 0.7));
        p.drawLine(QPointF(0, 0), QPointF(16, -15));
        p.restore();
    }

    p.translate(tip);
    p.rotate(side * 11);
    const double pw = kind.petalWidth;
    for (int k = 0; k < kind.petals; ++k) {
        // The cosine varies the length from petal to petal between 15 and 19, and since it depends
        // only on the petal number, repaints look the same.
        const double length = 17 + 2 * std::cos(5.0 * k);
        QPainterPath petal;
        petal.moveTo(0, 0);
        petal.cubicTo(-1.5 * pw, -6, -pw, -length - 1, 0, -length);
        petal.cubicTo(1.2 * pw, -length - 2, 1.5 * pw, -7, 0, 0);
        petal.closeSubpath();
        p.setBrush(rgb(kind.fill));
        p.setPen(QPen(rgb(kind.outline), 0.75));
        p.drawPath(petal);
        // The turns add up to 360 degrees after the last petal, so the centre is drawn at the same
        // angle the petals began with.
        p.rotate(360.0 / kind.petals);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(kind.centre));
    p.drawEllipse(QRectF(-5, -5, 10, 10));
    for (int i = 1; i <= 16; ++i) {
        // The square root spreads the dots evenly over the area. The last has a radius of 4, and
        // with its own 0.8 it stays inside the centre's radius of 5.
        const double r = std::sqrt(static_cast<double>(i));
        const double a = 2.4 * i;
        p.setBrush(rgb(i % 3 == 0 ? 0x93441D : 0xF4C351));
        p.drawEllipse(QPointF(r * std::sin(a), r * std::cos(a)), 0.8, 0.8);
    }
    p.restore();
}

CompanionFlower::CompanionFlower(int index, double seconds, double peak, QWidget* parent)
    : QWidget(parent), index_(index), seconds_(seconds), peak_(peak) {
    // Clicks pass through to whatever lies beneath, so the flower never takes input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void CompanionFlower::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, width(), height(), index_, seconds_, peak_);
}

} // namespace fernlow::app
