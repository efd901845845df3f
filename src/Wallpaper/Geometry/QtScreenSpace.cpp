#include "Wallpaper/Geometry/QtScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace fernlow::wallpaper {

QRect QtScreenSpace::primaryGeometry() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

ScreenInfo::Point QtScreenSpace::screenPoint(QPoint global) {
    QRect primary = primaryGeometry();
    return {static_cast<double>(global.x() - primary.x()),
            static_cast<double>(primary.y() + primary.height() - global.y())};
}

} // namespace fernlow::wallpaper
