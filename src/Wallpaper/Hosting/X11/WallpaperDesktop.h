#pragma once

#include "Platform/DesktopBackground.h"
#include "Platform/DesktopProbe.h"
#include "Platform/DragInput.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"
#include "Platform/SystemEvents.h"
#include "Render/Gpu/GPU.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <memory>

namespace fernlow::wallpaper {

class GpuMeadowBakery;
class QtGlContext;
class QtScreenList;
class X11WorkspaceWatch;

// The desktop meadow of an X11 session, put together: the GPU context of Qt's that every desktop window presents
// through, the Qt screens, the X11 desktop probe, the system's events over D-Bus, the plate cache and baker, and the
// wallpaper controller over all of them. Needs a QGuiApplication on the xcb platform and the main run loop; main
// thread only.
class WallpaperDesktop {
public:
    struct Options {
        bool previewOnly = false;
        // The session's compositor cannot keep the desktop windows behind the others: none is mapped.
        bool noDesktopLayer = false;
        // The system events to follow; the session's own over D-Bus unless given (they must outlive the desktop).
        platform::SystemEvents* systemEvents = nullptr;
        // WallpaperUsage::shared() unless given.
        scene::WallpaperUsage* usage = nullptr;
        // What the desktop's pasture scenes tell the pasture hub; the composition root hands in the hub's side.
        std::shared_ptr<scene::PastureReports> reports;
    };

    // Fails when there is no X11 display or no OpenGL 4.5 context; the message says which.
    static platform::Result<std::shared_ptr<WallpaperDesktop>> make(scene::Settings& settings, Options options);
    // The controller alone, keeping everything it stands on alive for as long as it is held.
    static platform::Result<std::shared_ptr<WallpaperController>> makeController(scene::Settings& settings,
                                                                                 Options options);

    ~WallpaperDesktop();
    WallpaperDesktop(const WallpaperDesktop&) = delete;
    WallpaperDesktop& operator=(const WallpaperDesktop&) = delete;

    WallpaperController& controller() const { return *controller_; }
    const std::shared_ptr<render::GPU>& gpu() const { return gpu_; }
    platform::DesktopProbe& probe() const { return *probe_; }

private:
    WallpaperDesktop() = default;

    platform::RunLoop* loop_ = nullptr;
    std::unique_ptr<platform::RunLoop> ownLoop_;
    QtGlContext* context_ = nullptr;
    std::shared_ptr<render::GPU> gpu_;
    std::unique_ptr<platform::DesktopProbe> probe_;
    std::unique_ptr<platform::DragInput> drags_;
    std::unique_ptr<platform::SystemEvents> ownEvents_;
    std::unique_ptr<QtScreenList> screens_;
    std::unique_ptr<GpuMeadowBakery> bakery_;
    std::unique_ptr<platform::DesktopBackground> background_;
    std::unique_ptr<WallpaperController> controller_;
    std::unique_ptr<X11WorkspaceWatch> workspace_;
};

} // namespace fernlow::wallpaper
