#pragma once

#include "Platform/Result.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/HostPlatform.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <functional>
#include <memory>

namespace fernlow::wallpaper {

// The desktop meadow on the platform chosen at start: the background layer of a Wayland compositor that offers it,
// else X11 desktop windows (through XWayland in a Wayland session). A Wayland desktop that cannot be put together
// (no OpenGL 4.5 on its EGL, say) falls back to X11, and the log says why. On the background layer,
// `onSessionEnded` is called once the compositor has ended (the session is over).
struct HostedDesktop {
    static platform::Result<std::shared_ptr<WallpaperController>> makeController(
        const HostPlatform& platform, scene::Settings& settings, WallpaperDesktop::Options options,
        std::function<void()> onSessionEnded = {});
};

} // namespace fernlow::wallpaper
