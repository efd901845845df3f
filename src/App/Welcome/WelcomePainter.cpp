/*
 * Turns the stage clock and a click's age into the geometry of a hopping sheep and falling snow,
 * and paints both. The static functions do the arithmetic without a painter; animal() and
 * snowflakes() feed them the clock given at construction and draw the result, leaving the
 * painter's state as they found it.
 */
#include "App/Welcome/WelcomePainter.h"

#include "SceneBase/SplitMix64.h"

#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::app {

const std::vector<WelcomePainter::Flake>& WelcomePainter::flakes() {
    static const std::vector<Flake> table = [] {
        scene::SplitMix64 random(17);
        std::vector<Flake> made;
        made.reserve(103);
        for (int i = 0; i < 103; ++i) {
            // The draws come from one sequence, so another order of x, y and r would give another
            // field.
            const float x = random.range(0, 560);
            const float y = random.range(0, 386);
            const float r = random.range(0.55f, 1.95f);
            made.push_back({x, y, r});
        }
        return made;
    }();
    return table;
}

WelcomePainter::Pose WelcomePainter::pose(const StageSheep& sheep, double age, double t) {
    constexpr double pi = std::numbers::pi;
    const double b = age - 0.05;
    // b counts from take-off, 0.05 s after the click: the first squash ends there, the second
    // covers the 0.22 s after landing at b = 0.46. An age of -1 makes e and g negative and p 0, so
    // there is neither squash nor hop.
    const double e = (b + 0.09) / 0.09;
    const double g = (b - 0.46) / 0.22;
    const double first = e >= 0 ? 0.052 * std::sin(pi * std::min(e, 1.0)) : 0;
    const double second = g >= 0 ? 0.055 * std::sin(pi * std::min(g, 1.0)) : 0;
    Pose pose;
    pose.squash = first + second;
    const double p = std::clamp(b / 0.46, 0.0, 1.0);
    // A parabola: 0 at both ends, 17 points at p = 0.5, which is age 0.28.
    pose.hop = 17 * 4 * p * (1 - p);
    const double w = sheep.width;
    const double u = 2.38 * w;
    const double v = u * 7 / 9 * (1 + 0.009 * std::sin(2.1 * t + sheep.x));
    pose.scaleX = 1 + 0.6 * pose.squash;
    pose.scaleY = 1 - pose.squash;
    // The picture about the lifted ground point, squashed about it.
    const QPointF origin(sheep.x, sheep.y - pose.hop);
    // The ground point lies 388/448 down the picture; scaling the offsets from it keeps it in
    // place during a squash.
    const QRectF local(-u / 2, -v * 388 / 448, u, v);
    pose.picture = QRectF(origin.x() + local.x() * pose.scaleX, origin.y() + local.y() * pose.scaleY,
                          local.width() * pose.scaleX, local.height() * pose.scaleY);
    pose.shadowCenter = QPointF(sheep.x - 0.09 * w, sheep.y - 0.04 * w);
    pose.shadowSize = QSizeF(1.66 * w, 1.66 * w * 0.15);
    pose.shadowOpacity = 1 - pose.hop / 34;
    return pose;
}

QPointF WelcomePainter::flakePosition(const Flake& flake, double t) {
    // Larger flakes fall faster, about 22 to 35 points a second, and start again at the top after
    // 386.
    return QPointF(flake.x + 10 * std::sin(0.62 * t + flake.y), std::fmod(flake.y + t * (9 * flake.r + 17), 386.0));
}

double WelcomePainter::flakeOpacity(const Flake& flake, double t) { return 0.5 + 0.19 * std::sin(t + flake.x); }

void WelcomePainter::animal(const StageSheep& sheep, double age) {
    const Pose pose = WelcomePainter::pose(sheep, age, t_);
    const double w = sheep.width;
    {
        painter_.save();
        painter_.translate(pose.shadowCenter);
        painter_.setOpacity(painter_.opacity() * pose.shadowOpacity);
        painter_.scale(1, 0.15);
        const double radius = 0.83 * w;
        QRadialGradient shade(QPointF(0, 0), radius);
        shade.setColorAt(0, QColor(0, 0, 0, static_cast<int>(std::lround(0.26 * 255))));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(shade);
        painter_.drawEllipse(QPointF(0, 0), radius, radius);
        painter_.restore();
    }
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.drawImage(pose.picture, sheep.image);
    painter_.restore();
}

void WelcomePainter::snowflakes() {
    painter_.save();
    painter_.setPen(Qt::NoPen);
    // setOpacity replaces the old value, so the caller's opacity is read once here and multiplied
    // in for each flake.
    const double base = painter_.opacity();
    for (const Flake& flake : flakes()) {
        const QPointF at = flakePosition(flake, t_);
        painter_.setOpacity(base * flakeOpacity(flake, t_));
        painter_.setBrush(Qt::white);
        painter_.drawEllipse(QRectF(at, QSizeF(2 * flake.r, 2 * flake.r)));
    }
    painter_.restore();
}

} // namespace fernlow::app
