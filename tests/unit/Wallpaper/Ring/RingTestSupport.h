#pragma once

// What the ring tests share: a Qt widget application on the offscreen platform (made once per test program, as Qt
// allows only one), and short names for points and rectangles.

#include "Scene/Ring/RingLayout.h"

#include <QApplication>

#include <cstdlib>

namespace fernlow::wallpaper::testing {

using RingPoint = scene::RingLayout::Point;
using RingRect = scene::RingLayout::Rect;

inline QApplication& offscreenApplication() {
    static QApplication* application = [] {
        // The caller's choice of platform stands; without one, nothing needs a display.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "ring-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

} // namespace fernlow::wallpaper::testing
