#pragma once

#include <QImage>

#include <string>

namespace fernlow::app {

// A sheep standing on the welcome stage: its picture, the ground point under its feet (stage points, y down) and
// its nominal width.
struct StageSheep {
    int id = 0;
    QImage image;
    double x = 0;
    double y = 0;
    double width = 0;
    std::string name;
};

} // namespace fernlow::app
