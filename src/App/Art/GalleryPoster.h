#pragma once

#include "SceneBase/Theme.h"

#include <QImage>
#include <QSize>

namespace fernlow::app {

// The still picture of a scene on the gallery's tiles and over its stage while the live preview is not ready. A
// picture "gallery-<theme id>.jpg" among the resources (the build draws one per offered theme with the renderer) is
// shown as it is; without one the poster is painted from the theme's own colours: its sky, the sun or moon, the hills
// and the near grass, with snow where the theme has it.
struct GalleryPoster {
    // The poster at that size, filling it while keeping its proportions; cached per theme and size.
    static QImage image(const scene::Theme& theme, QSize size);
    // The painted poster.
    static QImage paint(const scene::Theme& theme, QSize size);
};

} // namespace fernlow::app
