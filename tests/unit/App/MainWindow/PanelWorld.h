#pragma once

#include "unit/App/AppTestSupport.h"

#include "App/Circle/CircleMenu.h"
#include "App/PanelModel/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QApplication>

#include <memory>

namespace fernlow::app::testing {

// A welcomed user's controller on a desktop without screens, in window-only mode when asked, and the main window's
// panel over it: what the gallery, the settings sheet and the keyboard's walk through them stand on.
struct PanelWorld {
    explicit PanelWorld(bool windowOnly = false) {
        platform::RunLoop::setMain(&loop);
        settings.setWelcomed(true);
        wallpaper::WallpaperController::Services services = screenless.services(loop, &usage);
        wallpaper::WallpaperController::Options options;
        options.previewOnly = windowOnly;
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services), options);
        panel = std::make_unique<PasturePanel>(settings, *controller, circle);
    }
    ~PanelWorld() { platform::RunLoop::setMain(nullptr); }
    PanelWorld(const PanelWorld&) = delete;
    PanelWorld& operator=(const PanelWorld&) = delete;

    // Widgets need the application before anything else is made.
    QApplication& application = testing::application();
    platform::ManualRunLoop loop;
    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults, loop.clock()};
    ScreenlessDesktop screenless;
    CircleMenu circle;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    std::unique_ptr<PasturePanel> panel;
};

} // namespace fernlow::app::testing
