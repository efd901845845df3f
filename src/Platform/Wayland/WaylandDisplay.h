#pragma once

#include "Platform/Result.h"
#include "Platform/Wayland/WaylandCursor.h"
#include "Platform/Wayland/WaylandDropEvent.h"
#include "Platform/Wayland/WaylandKeyEvent.h"
#include "Platform/Wayland/WaylandPointerEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct wl_compositor;
struct wl_data_device;
struct wl_data_device_manager;
struct wl_seat;
struct wl_display;
struct wl_output;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace fernlow::platform {

// A connection of the desktop hosting's own to the session's Wayland compositor, beside whatever the toolkit uses:
// which globals the compositor offers, and its outputs as wl_output and, where offered, xdg-output describe them.
// Nothing is read until dispatch() or roundtrip() is called; an event pump (WaylandEventPump) calls dispatch() from
// the main loop. Main thread only.
class WaylandDisplay {
public:
    // The interfaces the hosting asks about.
    static constexpr std::string_view layerShellInterface = "zwlr_layer_shell_v1";
    static constexpr std::string_view foreignToplevelInterface = "zwlr_foreign_toplevel_manager_v1";
    static constexpr std::string_view xdgOutputInterface = "zxdg_output_manager_v1";
    static constexpr std::string_view outputInterface = "wl_output";

    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;

        friend bool operator==(const Global&, const Global&) = default;
    };

    // One output, once the compositor has described it completely. Positions and sizes are in the compositor's
    // logical layout: y grows downwards from the top-left corner of the layout.
    struct Output {
        // The registry name of its wl_output, unique for the connection.
        std::uint32_t global = 0;
        // The connector's name ("DP-1", "HEADLESS-1"); empty when the compositor names none.
        std::string name;
        std::string description;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // The current mode, in pixels.
        std::int32_t pixelWidth = 0;
        std::int32_t pixelHeight = 0;
        // The integer scale the compositor asks buffers to be drawn at.
        std::int32_t scale = 1;

        friend bool operator==(const Output&, const Output&) = default;
    };

    // Another program's window, as the toplevel list (where offered) describes it.
    struct Toplevel {
        std::string title;
        std::string appId;
        bool maximized = false;
        bool minimized = false;
        bool activated = false;
        bool fullscreen = false;
        // The registry names of the outputs it shows on.
        std::vector<std::uint32_t> outputs;

        friend bool operator==(const Toplevel&, const Toplevel&) = default;
    };

    // Connects to the named socket, or to $WAYLAND_DISPLAY when the name is empty, and waits until the compositor
    // has listed its globals and described its outputs. Fails when no compositor answers there.
    static Result<std::unique_ptr<WaylandDisplay>> connect(const std::string& socket = {});
    // Whether the compositor at the named socket ($WAYLAND_DISPLAY's when empty) has ended: its socket is gone or
    // refuses connections, waiting up to `wait` for that. A compositor that only closed one client's connection
    // still listens. It never talks to the compositor, so it cannot hang on one that stopped answering.
    static bool compositorGone(const std::string& socket = {}, double wait = 0);

    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    bool offers(std::string_view interface) const;
    // The globals in the order the compositor announced them, without those it has withdrawn.
    std::vector<Global> globals() const;
    // The described outputs in the order the compositor announced them.
    std::vector<Output> outputs() const;
    // Called after the outputs changed (one added, removed or described anew), once per dispatch that changed them.
    // Replaces the previous callback; an empty one stops the calls.
    void setOnOutputsChanged(std::function<void()> onChange);

    // The connection's file descriptor, readable when events wait.
    int fd() const;
    // Sends what is queued, reads what has arrived without blocking and handles it. False once the connection is
    // lost; it stays lost.
    bool dispatch();
    // Sends what is queued and handles everything the compositor sends until it has answered it. False once the
    // connection is lost.
    bool roundtrip();
    // Sends what is queued without reading. False once the connection is lost.
    bool flush();
    bool isLost() const { return lost_; }

    wl_display* display() const { return display_; }
    // The compositor's globals the program's own surfaces are made with; null where it offers none.
    wl_compositor* compositor() const;
    // Surfaces stacked on a surface of the program's own (the labels over a meadow); null where none is offered.
    wl_subcompositor* subcompositor() const;
    // The shell of ordinary windows, whose pings are answered here; null where it offers none.
    xdg_wm_base* windowManager() const;
    // Shared-memory buffers, for what is drawn without the GPU; null where it offers none.
    wl_shm* shm() const;
    // The shell of desktop layers (background, bottom, top, overlay); null where it offers none.
    zwlr_layer_shell_v1* layerShell() const;
    // The wl_output of a described output by its registry name; null when it is gone.
    wl_output* output(std::uint32_t global) const;
    // The other programs' windows as last described; empty where the compositor offers no toplevel list.
    std::vector<Toplevel> toplevels() const;

    // The pointer events over a surface of the program's go to its handler, from the dispatch; an empty handler
    // stops them. A surface's handler must be removed before the surface is destroyed.
    using PointerHandler = std::function<void(const WaylandPointerEvent&)>;
    void routePointer(wl_surface* surface, PointerHandler handler);
    // The keys typed while a surface of the program's has the keyboard go to its handler, from the dispatch; an
    // empty handler stops them. A surface's handler must be removed before the surface is destroyed.
    using KeyboardHandler = std::function<void(const WaylandKeyEvent&)>;
    void routeKeyboard(wl_surface* surface, KeyboardHandler handler);
    // Other programs' drags over a surface of the program's go to its handler, from the dispatch; a drag that offers
    // one of the wanted types is accepted for copying and its drop finished without reading it. An empty handler
    // stops them; a surface's handler must be removed before the surface is destroyed.
    using DropHandler = std::function<void(const WaylandDropEvent&)>;
    void routeDrops(wl_surface* surface, DropHandler handler, std::set<std::string> wanted = {});
    // The seat's drag-and-drop, for a drag of the program's own; null where the compositor offers none.
    wl_data_device_manager* dataDeviceManager() const;
    wl_data_device* dataDevice() const;
    wl_seat* seat() const;
    // The surface of the program's that has the keyboard; null when none has.
    wl_surface* keyboardFocus() const;
    // How the pointer looks over a surface of the program's, from its next entry on (and at once while it is over
    // it); the theme's arrow where none is set. Forgotten with the surface's pointer handler.
    void setCursor(wl_surface* surface, WaylandCursor cursor);
    // The theme name or picture key of the cursor shown last; empty before any showed.
    std::string shownCursor() const;

    struct State;

private:
    WaylandDisplay() = default;
    void notifyIfChanged();

    wl_display* display_ = nullptr;
    std::unique_ptr<State> state_;
    std::function<void()> onChange_;
    bool lost_ = false;
};

} // namespace fernlow::platform
