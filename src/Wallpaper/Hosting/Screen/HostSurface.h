#pragma once

#include "Frame/FrameData.h"
#include "Render/Bake/Meadow.h"
#include "Render/Gpu/Texture.h"
#include "Wallpaper/Geometry/DrawRegion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {

// What a screen host draws into: its borderless window at the desktop layer, covering one screen and letting the
// pointer pass, with the drawables that frames are composed into and the compositor that composes them. The host
// decides when and what to draw; the surface knows how. Main thread only.
class HostSurface {
public:
    // The target of one frame. At most two frames are in flight: a host draws its regular frames only once
    // drawableReady says the frame before the previous one has reached the screen.
    struct Drawable {
        std::shared_ptr<render::Texture> texture;
    };

    virtual ~HostSurface() = default;

    // Shows the window at its current alpha, regardless of which program is active; a window at alpha 0 is not
    // seen.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isOrderedFront() const = 0;
    // 0 (not seen) to 1 (opaque).
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;

    // A rectangle of the drawable in pixels, top row first.
    using Region = DrawRegion;

    // The target of the next frame; none when the surface has none to give (then the host holds its drawing back).
    virtual std::optional<Drawable> nextDrawable() = 0;
    // Whether nextDrawable would hand one out without waiting for frames the GPU is still drawing. A host asks first
    // and lets a tick pass rather than block its loop (and the input it handles) on a slow renderer.
    virtual bool drawableReady() { return true; }
    // Called on the main thread when the surface sees the GPU finish the frame it presented last (its pixels are
    // read back or on their way to the window), so that its host can tell how long the renderer's frames take. A
    // surface that cannot tell never calls it; its host then learns only at a tick that the frame is done.
    virtual void setFrameDone(std::function<void()> done) { (void)done; }
    // Limits the frames that follow to what other windows leave seen: only that part is composed and put on the
    // window, the rest keeps the last frame. None draws everything. A surface that cannot draw a part draws all.
    virtual void setDrawRegion(std::optional<Region> region) { (void)region; }
    // Starts the frame's GPU work; false when the GPU gives no command buffer, and then the frame is not drawn.
    virtual bool makeCommandBuffer() = 0;
    // Composes the frame over the meadow into the drawable with the command buffer just made, presents the
    // drawable and commits.
    virtual void drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow,
                                const Drawable& drawable) = 0;
    // Composes the frame over the meadow into an offscreen picture of width x height pixels and, once the GPU has
    // finished it, hands its pixels to done on the main thread: 8-bit BGRA rows, top row first. False when the GPU
    // gives no command buffer; then done is never called.
    using StillDone = std::function<void(std::vector<std::uint8_t> bgra)>;
    virtual bool drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                           StillDone done) {
        (void)frame, (void)meadow, (void)width, (void)height, (void)done;
        return false;
    }
};

} // namespace fernlow::wallpaper
