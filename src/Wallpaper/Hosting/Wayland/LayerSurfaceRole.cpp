/*
 * Gives a Wayland surface the layer-shell role and keeps the size and state the compositor reports
 * for it. The constructor sends the whole setup and commits once without a buffer; the
 * compositor's answer arrives in configure, which stores the size and passes control to
 * onConfigure. From then on the role counts as configured until it is unmapped, closed or given an
 * empty size. The static callbacks find their object through the pointer registered with the
 * listener, so the object must stay at one address.
 */
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"

#include "Platform/Wayland/LayerShellProtocol.h"

#include <stdexcept>

namespace fernlow::wallpaper {

namespace {

std::uint32_t shellLayer(LayerSurfaceRole::Layer layer) {
    switch (layer) {
    case LayerSurfaceRole::Layer::background: return ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    case LayerSurfaceRole::Layer::bottom: return ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
    case LayerSurfaceRole::Layer::overlay: return ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    }
    // Reached only by a value outside the enum, since the switch returns for each named layer.
    return ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
}

} // namespace

LayerSurfaceRole::LayerSurfaceRole(platform::WaylandSurface& surface, wl_output* output, Layer layer,
                                   const char* nameSpace)
    : layerName_(layer) {
    zwlr_layer_shell_v1* shell = surface.display().layerShell();
    if (!shell) throw std::logic_error("a layer surface needs a compositor that offers the layer shell");
    // Static because libwayland keeps the pointer to the listener, not a copy of it; a local one
    // would dangle after the constructor.
    static const zwlr_layer_surface_v1_listener listener = {
        .configure = &LayerSurfaceRole::configure,
        .closed = &LayerSurfaceRole::close,
    };
    const bool overlay = layer == Layer::overlay;
    layer_ = zwlr_layer_shell_v1_get_layer_surface(shell, surface.surface(), output, shellLayer(layer),
                                                   nameSpace ? nameSpace : overlay ? ringNamespace : meadowNamespace);
    zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Both 0: the anchors give the size.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    // The first commit, without a buffer, asks for the first configure.
    surface.commit();
}

LayerSurfaceRole::~LayerSurfaceRole() { zwlr_layer_surface_v1_destroy(layer_); }

void LayerSurfaceRole::setKeyboard(Keyboard keyboard) {
    // keyboard_ starts as none, which is what the constructor sent, so asking for none first sends
    // nothing.
    if (keyboard == keyboard_) return;
    keyboard_ = keyboard;
    std::uint32_t asked = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    if (keyboard == Keyboard::exclusive) asked = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    if (keyboard == Keyboard::onDemand) {
        asked = zwlr_layer_surface_v1_get_version(layer_) >= 4 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                                               : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    }
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, asked);
}

void LayerSurfaceRole::configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                                 std::uint32_t height) {
    auto* self = static_cast<LayerSurfaceRole*>(data);
    // Acknowledged before onConfigure runs, because a commit that answers this configure must come
    // after its acknowledgement.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    self->width_ = static_cast<int>(width);
    self->height_ = static_cast<int>(height);
    // The protocol uses 0 for a dimension left to the client, so 1920 by 0 does not count as
    // configured. onConfigure is called even then.
    self->configured_ = width > 0 && height > 0;
    if (self->onConfigure) {
        // Called through a copy, so the callback may replace onConfigure or destroy this role
        // without destroying the function that is running. Nothing may touch self after the call.
        auto call = self->onConfigure;
        call();
    }
}

void LayerSurfaceRole::close(void* data, zwlr_layer_surface_v1*) {
    auto* self = static_cast<LayerSurfaceRole*>(data);
    // Both flags change first, so onClosed already sees a closed, unconfigured role.
    self->closed_ = true;
    self->configured_ = false;
    if (self->onClosed) self->onClosed();
}

} // namespace fernlow::wallpaper
