#pragma once

// An ordinary window's role (xdg-shell's toplevel) for a host's surface: what the tests show a host by where this
// build has no background layer. Sway tiles it over its whole output; the configuration's window rules put each on
// its output and take its border away.

#include "Platform/Wayland/WaylandSurface.h"
#include "Wallpaper/Hosting/Wayland/WaylandSurfaceRole.h"

#include <string>

struct wl_array;
struct xdg_surface;
struct xdg_toplevel;

namespace fernlow::wallpaper::testing {

class ToplevelRole final : public WaylandSurfaceRole {
public:
    // A fixed size makes the window keep that size (min and max alike), which Sway floats instead of tiling.
    ToplevelRole(platform::WaylandSurface& surface, const std::string& title, int fallbackWidth, int fallbackHeight,
                 bool fixedSize = false);
    ~ToplevelRole() override;
    ToplevelRole(const ToplevelRole&) = delete;
    ToplevelRole& operator=(const ToplevelRole&) = delete;

    bool isConfigured() const override { return configured_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    static void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void toplevelConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                  wl_array* states);
    static void toplevelClose(void* data, xdg_toplevel* toplevel);

    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    int fallbackWidth_;
    int fallbackHeight_;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool configured_ = false;
};

} // namespace fernlow::wallpaper::testing
