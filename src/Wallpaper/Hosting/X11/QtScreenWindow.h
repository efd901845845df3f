#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Hosting/Screen/HostSurface.h"
#include "Wallpaper/Hosting/X11/QtGlContext.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Hosting/Screen/SurfaceFrames.h"

#include <functional>
#include <memory>

class QObject;
class QScreen;
class QWindow;

namespace fernlow::wallpaper {

class X11ShmPresenter;

// A screen host's window on X11: a borderless Qt window covering one screen, typed as the desktop
// (_NET_WM_WINDOW_TYPE_DESKTOP, kept below every other window) and with an empty input region, so the pointer and
// every click go to whatever lies under it. Frames are composed with the host's compositor into a texture of the
// drawable size, then presented: the GPU context is made current on the window for the copy to its back buffer (the
// one place the picture is turned to the window's bottom-up rows) and the buffer swap. On a software rasteriser the
// frame is put on the window through one shared-memory segment of the window's own instead (X11ShmPresenter), since
// the swap there allocates and attaches a new one every frame. That path never waits for the GPU: the presenter's
// own thread puts a frame once its fence has passed and tells the main loop, the host is told then, and a frame
// still out holds the next back, so the loop answers input and the window manager's pings while the rasteriser
// fills and the presenter reads it.
// Main thread only.
//
// A window at alpha 0 is kept unmapped: without a compositing manager X11 ignores a window's opacity, and a mapped
// desktop window would show black over the desktop's own background while the meadow bakes.
class QtScreenWindow final : public HostSurface {
public:
    QtScreenWindow(std::shared_ptr<const render::GPU> gpu, QtGlContext& context, QScreen& screen,
                   const ScreenInfo& info, const render::BakeSettings& drawableSize);
    ~QtScreenWindow() override;
    QtScreenWindow(const QtScreenWindow&) = delete;
    QtScreenWindow& operator=(const QtScreenWindow&) = delete;

    void orderFront() override;
    void orderOut() override;
    bool isOrderedFront() const override { return front_; }
    void setAlpha(double alpha) override;
    double alpha() const override { return alpha_; }

    std::optional<Drawable> nextDrawable() override;
    bool drawableReady() override;
    void setDrawRegion(std::optional<Region> region) override { frames_.setRegion(region); }
    void setFrameDone(std::function<void()> done) override { frameDone_ = std::move(done); }
    bool makeCommandBuffer() override;
    void drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow, const Drawable& drawable) override;
    bool drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                   StillDone done) override;

    // The Qt window, for the window tests.
    QWindow& window() const;
    // Frames that reached the window.
    long framesPresented() const { return presented_; }
    // A frame was drawn and is put once the GPU has finished it.
    bool frameOut() const;
    // The part of the drawable the frames compose and present; none while they draw all of it.
    const std::optional<Region>& drawRegion() const { return frames_.region(); }
    const SurfaceFrames& frames() const { return frames_; }
    // The shared-memory segments the window's frames went through so far; 0 while they go through GL swaps.
    long sharedMemorySegments() const;

private:
    class Window;

    // Puts the drawable on the window: all of it, or only the part a frame composed.
    void present(std::optional<Region> part = std::nullopt);
    bool presentThroughSharedMemory(std::optional<Region> part);
    // Learns from the shared-memory presenter whether the frame it was handed is put; its thread says when to ask.
    void putWhenRead();

    std::shared_ptr<const render::GPU> gpu_;
    QtGlContext& context_;
    std::unique_ptr<Window> window_;
    SurfaceFrames frames_;
    bool front_ = false;
    double alpha_ = 1;
    long presented_ = 0;
    std::unique_ptr<X11ShmPresenter> shm_;
    bool shmTried_ = false;
    // The main-thread receiver of the presenter thread's notices.
    std::unique_ptr<QObject> putNotices_;
    std::function<void()> frameDone_;
};

} // namespace fernlow::wallpaper
