#pragma once

#include "Platform/Wayland/WaylandSurface.h"
#include "Wallpaper/Hosting/Wayland/WaylandSurfaceRole.h"

#include <cstdint>

struct wl_output;
struct zwlr_layer_surface_v1;

namespace fernlow::wallpaper {

// A host's surface as a layer surface of one output: anchored to all four edges so that the compositor gives it the
// whole output, an exclusive zone of -1 so that it neither moves nor is moved by the panels' zones, and no keyboard.
// The meadow goes on the bottom layer, where desktop-icon programs put their surfaces: below every window and every
// panel of the top layer, and above the background layer, which belongs to the compositor's own wallpaper program
// (swaybg, hyprpaper, wbg): a compositor stacks a newer background surface beneath an older one, so on the
// background layer the meadow would lie under the picture the session started with. The pointer reaches it wherever
// no window covers it. On the overlay layer (the sheep ring) it is above everything, and takes the pointer only
// inside its input region. A note on the overlay layer asks for the keyboard while the user writes on it. Needs a
// compositor that offers the layer shell.
class LayerSurfaceRole final : public WaylandSurfaceRole {
public:
    enum class Layer { background, bottom, overlay };
    // Whether the compositor gives the surface the keyboard: never, for as long as the surface asks (focus cannot be
    // taken from it), or when the user picks it as a window is picked (where the compositor offers that).
    enum class Keyboard { none, exclusive, onDemand };
    // The namespaces the compositor's rules may name the meadow, the ring and the note by.
    static constexpr const char* meadowNamespace = "fernlow-meadow";
    static constexpr const char* ringNamespace = "fernlow-ring";
    static constexpr const char* noteNamespace = "fernlow-note";

    // The namespace is the ring's on the overlay layer and the meadow's on the others unless given.
    LayerSurfaceRole(platform::WaylandSurface& surface, wl_output* output, Layer layer = Layer::bottom,
                     const char* nameSpace = nullptr);
    ~LayerSurfaceRole() override;
    LayerSurfaceRole(const LayerSurfaceRole&) = delete;
    LayerSurfaceRole& operator=(const LayerSurfaceRole&) = delete;

    bool isConfigured() const override { return configured_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool isClosed() const { return closed_; }
    Layer layer() const { return layerName_; }
    void unmapped() override { configured_ = false; }
    // Takes effect with the surface's next commit. On-demand focus needs the shell's fourth version; an older one
    // gets exclusive focus in its place.
    void setKeyboard(Keyboard keyboard);
    Keyboard keyboard() const { return keyboard_; }

private:
    static void configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height);
    static void close(void* data, zwlr_layer_surface_v1* layer);

    Layer layerName_;
    zwlr_layer_surface_v1* layer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool configured_ = false;
    bool closed_ = false;
    Keyboard keyboard_ = Keyboard::none;
};

} // namespace fernlow::wallpaper
