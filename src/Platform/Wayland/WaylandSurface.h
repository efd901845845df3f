#pragma once

#include "Platform/Result.h"
#include "Platform/Wayland/WaylandDisplay.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_callback;
struct wl_surface;

namespace fernlow::platform {

// One Wayland surface of the program's, without a role yet (the role object that shows it is made on it by its
// owner): its frame callbacks, its input region, its buffer scale and the pointer over it. Main thread only.
class WaylandSurface {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Fails when the compositor offers no wl_compositor.
    static Result<std::unique_ptr<WaylandSurface>> make(WaylandDisplay& display);
    ~WaylandSurface();
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    wl_surface* surface() const { return surface_; }
    WaylandDisplay& display() const { return display_; }

    // Asks to be told when the compositor would like the next frame; the request goes with the next commit. A
    // compositor answers none while the surface cannot be seen (covered, on another workspace, its output off), so
    // an unanswered request is the surest word that nothing shows.
    void requestFrame();
    bool awaitingFrame() const { return callback_ != nullptr; }
    // Called from the dispatch with the compositor's time in milliseconds.
    std::function<void(std::uint32_t time)> onFrame;
    long framesAnswered() const { return answered_; }

    // Where the pointer is taken, in surface points: the rectangles given, or none at all (everything passes to
    // what lies below). Takes effect with the next commit.
    void setInputRegion(const std::vector<Rect>& rectangles);
    // The whole surface takes the pointer, as every new surface does.
    void acceptAllInput();
    // The part of the surface, in surface points, whose pixels are opaque whatever their alpha, so the compositor
    // draws nothing of what lies beneath it there. Takes effect with the next commit.
    void setOpaqueRegion(const Rect& rectangle);
    void setBufferScale(int scale);
    void commit();

    // The pointer's events over this surface, from the dispatch; an empty handler stops them.
    void setPointerHandler(WaylandDisplay::PointerHandler handler);

private:
    WaylandSurface(WaylandDisplay& display, wl_surface* surface) : display_(display), surface_(surface) {}
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);

    WaylandDisplay& display_;
    wl_surface* surface_;
    wl_callback* callback_ = nullptr;
    long answered_ = 0;
};

} // namespace fernlow::platform
