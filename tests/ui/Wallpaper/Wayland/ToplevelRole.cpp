/*
 * Gives a Wayland surface the xdg-shell toplevel role and keeps the size the compositor settles
 * on. The constructor creates both protocol objects and commits once, and everything after that
 * arrives through static callbacks that get the object back from the listener's data pointer. A
 * toplevel configure only stores a proposed size; the xdg_surface configure that ends the sequence
 * acknowledges it, fixes the final size and calls onConfigure.
 */
#include "ui/Wallpaper/Wayland/ToplevelRole.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <stdexcept>

namespace fernlow::wallpaper::testing {

ToplevelRole::ToplevelRole(platform::WaylandSurface& surface, const std::string& title, int fallbackWidth,
                           int fallbackHeight, bool fixedSize)
    : fallbackWidth_(fallbackWidth), fallbackHeight_(fallbackHeight) {
    if (!surface.display().windowManager()) throw std::runtime_error("the compositor offers no xdg_wm_base");
    // Static because libwayland keeps the pointer to a listener rather than a copy of it.
    static const xdg_surface_listener surfaceListener = {.configure = &ToplevelRole::surfaceConfigure};
    static const xdg_toplevel_listener toplevelListener = {
        .configure = &ToplevelRole::toplevelConfigure,
        .close = &ToplevelRole::toplevelClose,
        .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
        .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
    };
    xdg_ = xdg_wm_base_get_xdg_surface(surface.display().windowManager(), surface.surface());
    xdg_surface_add_listener(xdg_, &surfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_);
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel_, title.c_str());
    xdg_toplevel_set_app_id(toplevel_, "fernlow-test");
    if (fixedSize) {
        xdg_toplevel_set_min_size(toplevel_, fallbackWidth, fallbackHeight);
        xdg_toplevel_set_max_size(toplevel_, fallbackWidth, fallbackHeight);
    }
    // The first commit, without a buffer, asks for the first configure.
    surface.commit();
}

ToplevelRole::~ToplevelRole() {
    // The protocol wants the role object gone before the xdg_surface it was made from.
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdg_);
}

void ToplevelRole::toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    auto* self = static_cast<ToplevelRole*>(data);
    self->pendingWidth_ = width;
    self->pendingHeight_ = height;
}

void ToplevelRole::surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* self = static_cast<ToplevelRole*>(data);
    xdg_surface_ack_configure(surface, serial);
    // Zero leaves the choice to the client, separately for each side: with a fallback of 200x150,
    // 0x0 gives 200x150 and 480x0 gives 480x150.
    self->width_ = self->pendingWidth_ > 0 ? self->pendingWidth_ : self->fallbackWidth_;
    self->height_ = self->pendingHeight_ > 0 ? self->pendingHeight_ : self->fallbackHeight_;
    self->configured_ = true;
    if (self->onConfigure) {
        // Called through a copy, so a handler that replaces onConfigure does not destroy the
        // function it is running in.
        auto call = self->onConfigure;
        call();
    }
}

void ToplevelRole::toplevelClose(void* data, xdg_toplevel*) {
    auto* self = static_cast<ToplevelRole*>(data);
    if (self->onClosed) self->onClosed();
}

} // namespace fernlow::wallpaper::testing
