#pragma once

#include "unit/Platform/TemporaryFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace fernlow::app::testing {

// One application object for the whole program, as Qt allows only one: widgets on the offscreen platform, so that
// no display is needed.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs Qt's event loop until the condition holds, or gives up after a generous real-time bound.
inline bool runEventsUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(limitMs);
    while (!done() && guard.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

using TemporaryFolder = platform::testing::TemporaryFolder;

} // namespace fernlow::app::testing
