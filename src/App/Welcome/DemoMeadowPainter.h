#pragma once

#include "SceneBase/Theme.h"

#include <QImage>
#include <QPainter>
#include <QSizeF>

namespace fernlow::scene {
class Simulation;
}

namespace fernlow::app {

// Draws a running demo scene with the toolkit's painter: the theme's sky down to the camera's horizon and its
// meadow below, the clouds from their puffs, the sheep at their screen spots, far to near, in their looks, and the
// pieces of cloud that are out. The GPU meadow needs a long bake on software GL; this picture needs none, so the
// demo is live at once on every machine. All drawing is in scene points, scaled to the target.
struct DemoMeadowPainter {
    static void draw(QPainter& painter, const scene::Simulation& scene, QSizeF target);
    // The sky and meadow behind everything, for a theme at a pixel size; cached per theme and size.
    static QImage backdrop(const scene::Simulation& scene, QSize size);
};

} // namespace fernlow::app
