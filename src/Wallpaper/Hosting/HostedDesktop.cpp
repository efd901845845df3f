/*
 * Turns the platform choice into a running controller, trying the Wayland background layer first
 * where it was chosen and otherwise, or when that fails, building the X11 desktop.
 */
#include "Wallpaper/Hosting/HostedDesktop.h"

#include "Platform/Log.h"
#include "Wallpaper/Hosting/Wayland/WaylandWallpaperDesktop.h"

namespace fernlow::wallpaper {

platform::Result<std::shared_ptr<WallpaperController>> HostedDesktop::makeController(
    const HostPlatform& platform, scene::Settings& settings, WallpaperDesktop::Options options,
    std::function<void()> onSessionEnded) {
    if (platform.kind == HostPlatform::Kind::waylandLayerShell) {
        WaylandWallpaperDesktop::Options wayland;
        wayland.previewOnly = options.previewOnly;
        wayland.systemEvents = options.systemEvents;
        wayland.usage = options.usage;
        // Moved into the Wayland attempt only; the X11 path below never receives this callback.
        wayland.onSessionEnded = std::move(onSessionEnded);
        wayland.reports = options.reports;
        auto made = WaylandWallpaperDesktop::makeController(settings, std::move(wayland));
        // Only success returns here. The fields taken from options were copied, so after a failure
        // options is still whole for the X11 attempt, whose own error would reach the caller.
        if (made) return made;
        platform::logWarning("desktop", "The meadow cannot stand on the Wayland background layer, so it runs "
                                        "through XWayland: " + made.error().message);
    }
    // XWayland's windows are ordinary windows to a compositor without the layer: a desktop window there would be
    // a framed screen-sized window over everything.
    if (platform.kind == HostPlatform::Kind::waylandWithoutLayerShell) options.noDesktopLayer = true;
    return WallpaperDesktop::makeController(settings, options);
}

} // namespace fernlow::wallpaper
