#pragma once

#include "Wallpaper/Geometry/ScreenInfo.h"

#include <QPoint>
#include <QRect>

namespace fernlow::wallpaper {

// Qt's global coordinates (origin at the top-left corner of the desktop, y down) and the hosting's screen points
// (origin at the bottom-left corner of the primary screen, y up), one from the other. The screen list and every
// X11 panel that reads Qt's pointer events convert through this one place, so they agree on where a point is.
class QtScreenSpace {
public:
    // The primary screen's rectangle in Qt's global coordinates; the empty rectangle while Qt has no screen.
    static QRect primaryGeometry();
    // A point of Qt's global coordinates in screen points.
    static ScreenInfo::Point screenPoint(QPoint global);
    // A frame in screen points as a Qt window's geometry in Qt's global coordinates, rounded to whole points.
    static QRect globalGeometry(const ScreenInfo::Rect& frame);
};

} // namespace fernlow::wallpaper
