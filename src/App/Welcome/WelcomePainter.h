#pragma once

#include "App/Welcome/WelcomeStageSheep.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace fernlow::app {

// Draws the living parts of the dressing stage for one redraw at stage clock t: each sheep breathing, with its soft
// shadow and, after a click, a hop with a squash at take-off and landing; and a fixed field of falling snowflakes.
// Everything depends only on t, the click age and the fixed flake table, so equal inputs give equal pictures.
class WelcomePainter {
public:
    struct Flake {
        double x = 0;
        double y = 0;
        double r = 0;
    };
    // Where and how a sheep is drawn.
    struct Pose {
        double squash = 0; // q
        double hop = 0;    // h, points above the ground
        QRectF picture;    // stage points
        QPointF shadowCenter;
        QSizeF shadowSize;
        double shadowOpacity = 1;
        double scaleX = 1;
        double scaleY = 1;
    };

    // 103 flakes drawn from SplitMix64 with state 17: x over 0..560, y over 0..386, r over 0.55..1.95.
    static const std::vector<Flake>& flakes();
    static Pose pose(const StageSheep& sheep, double age, double t);
    static QPointF flakePosition(const Flake& flake, double t);
    static double flakeOpacity(const Flake& flake, double t);

    WelcomePainter(QPainter& painter, double t) : painter_(painter), t_(t) {}

    // Age is seconds since the sheep was clicked, −1 when it never was.
    void animal(const StageSheep& sheep, double age);
    void snowflakes();

private:
    QPainter& painter_;
    double t_;
};

} // namespace fernlow::app
