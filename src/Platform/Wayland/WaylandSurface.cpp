#include "Platform/Wayland/WaylandSurface.h"

#include <wayland-client.h>

namespace fernlow::platform {

Result<std::unique_ptr<WaylandSurface>> WaylandSurface::make(WaylandDisplay& display) {
    if (!display.compositor()) return Error("The Wayland compositor offers no wl_compositor");
    wl_surface* surface = wl_compositor_create_surface(display.compositor());
    if (!surface) return Error("The Wayland compositor made no surface");
    return std::unique_ptr<WaylandSurface>(new WaylandSurface(display, surface));
}

WaylandSurface::~WaylandSurface() {
    display_.routePointer(surface_, nullptr);
    display_.routeKeyboard(surface_, nullptr);
    display_.routeDrops(surface_, nullptr);
    if (callback_) wl_callback_destroy(callback_);
    wl_surface_destroy(surface_);
}

void WaylandSurface::frameDone(void* data, wl_callback* callback, std::uint32_t time) {
    auto* self = static_cast<WaylandSurface*>(data);
    wl_callback_destroy(callback);
    if (self->callback_ == callback) self->callback_ = nullptr;
    ++self->answered_;
    if (self->onFrame) {
        auto call = self->onFrame;
        call(time);
    }
}

void WaylandSurface::requestFrame() {
    if (callback_) return;
    static const wl_callback_listener listener = {.done = &WaylandSurface::frameDone};
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &listener, this);
}

void WaylandSurface::setInputRegion(const std::vector<Rect>& rectangles) {
    wl_region* region = wl_compositor_create_region(display_.compositor());
    for (const Rect& rect : rectangles) {
        if (rect.width > 0 && rect.height > 0) wl_region_add(region, rect.x, rect.y, rect.width, rect.height);
    }
    wl_surface_set_input_region(surface_, region);
    wl_region_destroy(region);
}

void WaylandSurface::setOpaqueRegion(const Rect& rect) {
    wl_region* region = wl_compositor_create_region(display_.compositor());
    if (rect.width > 0 && rect.height > 0) wl_region_add(region, rect.x, rect.y, rect.width, rect.height);
    wl_surface_set_opaque_region(surface_, region);
    wl_region_destroy(region);
}

void WaylandSurface::acceptAllInput() { wl_surface_set_input_region(surface_, nullptr); }

void WaylandSurface::setBufferScale(int scale) {
    if (wl_surface_get_version(surface_) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
        wl_surface_set_buffer_scale(surface_, scale < 1 ? 1 : scale);
}

void WaylandSurface::commit() { wl_surface_commit(surface_); }

void WaylandSurface::setPointerHandler(WaylandDisplay::PointerHandler handler) {
    display_.routePointer(surface_, std::move(handler));
}

} // namespace fernlow::platform
