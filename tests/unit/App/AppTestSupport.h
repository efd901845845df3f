#pragma once

#include "unit/Platform/TemporaryFolder.h"

#include "Platform/RunLoop.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// A desktop with no screens, its system events and window probe scripted: a controller over it hosts no meadow,
// which is all that the window's and the menus' tests need of one.
struct ScreenlessDesktop {
    class NoScreens : public wallpaper::ScreenList {
    public:
        std::vector<wallpaper::ScreenInfo> screens() const override { return {}; }
        void setOnChange(std::function<void()>) override {}
    };

    // A controller's services over this desktop, run by the loop and counting into the usage when there is one.
    wallpaper::WallpaperController::Services services(platform::RunLoop& loop, scene::WallpaperUsage* usage = nullptr) {
        wallpaper::WallpaperController::Services made;
        made.loop = &loop;
        made.screens = &screens;
        made.system = &system;
        made.probe = &probe;
        made.usage = usage;
        return made;
    }

    NoScreens screens;
    platform::ScriptedSystemEvents system;
    platform::ScriptedDesktopProbe probe;
};

} // namespace fernlow::app::testing
