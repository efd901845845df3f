/*
 * Converts between Qt's y-down coordinates and y-up screen points by flipping about the primary
 * screen's bottom edge, read afresh on each call.
 */
#include "Wallpaper/Geometry/QtScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace fernlow::wallpaper {

QRect QtScreenSpace::primaryGeometry() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

ScreenInfo::Point QtScreenSpace::screenPoint(QPoint global) {
    QRect primary = primaryGeometry();
    // With a 1080-high primary at the origin, y 200 becomes 880.
    return {static_cast<double>(global.x() - primary.x()),
            static_cast<double>(primary.y() + primary.height() - global.y())};
}

QRect QtScreenSpace::globalGeometry(const ScreenInfo::Rect& frame) {
    const QRect p = primaryGeometry();
    // Qt places a window by its top edge, hence maxY; QRect::bottom() would be one short.
    return QRect(static_cast<int>(std::lround(frame.minX() + p.x())),
                 static_cast<int>(std::lround(p.y() + p.height() - frame.maxY())),
                 static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

} // namespace fernlow::wallpaper
