#pragma once

#include "App/Tray/CloudLamb.h"

#include <QIcon>
#include <QImage>

namespace fernlow::app {

// Draws the lamb in its cloud, in code, at any size: a white cloud with a soft outline, so that it reads on light
// and dark panels alike, and the lamb's dark face inside it wearing the expression.
struct CloudLambPainter {
    // A square picture of that many pixels, transparent around the cloud.
    static QImage draw(CloudLamb lamb, int pixels);
    // The close chevron shown in place of the lamb while the friends popover is open.
    static QImage drawChevron(int pixels);
    // The expression at the sizes panels ask for.
    static QIcon icon(CloudLamb lamb);
    static QIcon chevronIcon();
    // The pair picture: two lambs, each in its cloud, the program's icon for those who prefer two sheep.
    static QImage drawPair(int pixels);
    static QIcon pairIcon();
};

} // namespace fernlow::app
