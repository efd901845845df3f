#pragma once

#include "Platform/Clock.h"
#include "Platform/Wayland/WaylandEglContext.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Render/Bake/BakeSettings.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Hosting/Screen/HostSurface.h"
#include "Wallpaper/Hosting/Screen/SurfaceFrames.h"
#include "Wallpaper/Hosting/Wayland/WaylandGlContext.h"
#include "Wallpaper/Hosting/Wayland/WaylandSurfaceRole.h"

#include <functional>
#include <memory>
#include <optional>

namespace fernlow::wallpaper {

// A screen host's surface on a Wayland desktop: a surface of the hosting's own connection with the role that shows
// it behind the windows, drawn through EGL's Wayland platform. Frames are composed into a texture of the drawable
// size, as on X11, and copied to the surface's buffer at the configured size. Each presented frame asks for a frame
// callback; the compositor answers none while nothing of the surface shows, which is how the pace rules learn that
// it is covered (waitingSince). The pointer reaches it directly where no window covers it.
//
// Wayland has no opacity for a whole surface: at alpha 0 the surface is unmapped (no buffer), at any other alpha it
// shows opaque. Main thread only.
class WaylandHostSurface final : public HostSurface {
public:
    WaylandHostSurface(std::shared_ptr<const render::GPU> gpu, WaylandGlContext& context,
                       std::unique_ptr<platform::WaylandSurface> surface, std::unique_ptr<WaylandSurfaceRole> role,
                       const ScreenInfo& screen, const render::BakeSettings& drawableSize,
                       const platform::Clock& clock);
    ~WaylandHostSurface() override;
    WaylandHostSurface(const WaylandHostSurface&) = delete;
    WaylandHostSurface& operator=(const WaylandHostSurface&) = delete;

    void orderFront() override;
    void orderOut() override;
    bool isOrderedFront() const override { return front_; }
    void setAlpha(double alpha) override;
    double alpha() const override { return alpha_; }

    std::optional<Drawable> nextDrawable() override;
    bool makeCommandBuffer() override;
    void drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow, const Drawable& drawable) override;
    bool drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                   StillDone done) override;

    // The clock time of the oldest frame callback still unanswered; none when every presented frame was answered.
    std::optional<double> waitingSince() const { return waitingSince_; }
    long framesPresented() const { return presented_; }
    long framesAnswered() const { return surface_->framesAnswered(); }
    bool isMapped() const { return mapped_; }
    const ScreenInfo& screen() const { return screen_; }
    platform::WaylandSurface& surface() const { return *surface_; }
    WaylandSurfaceRole& role() const { return *role_; }

    // A point of the surface in screen points.
    ScreenInfo::Point toScreen(double x, double y) const;
    // The pointer over the surface, with the place in screen points.
    std::function<void(const platform::WaylandPointerEvent& event, ScreenInfo::Point location)> onPointer;
    // Called once, as the surface goes.
    std::function<void()> onGone;

private:
    void present();
    void unmap();
    void askToShowAgain();
    // Makes the renderer's context current unless it is; false when that is refused.
    bool takeContext();

    std::shared_ptr<const render::GPU> gpu_;
    WaylandGlContext& context_;
    std::unique_ptr<platform::WaylandSurface> surface_;
    std::unique_ptr<WaylandSurfaceRole> role_;
    ScreenInfo screen_;
    const platform::Clock& clock_;
    std::unique_ptr<platform::WaylandEglContext::Window> window_;
    SurfaceFrames frames_;
    std::optional<double> waitingSince_;
    bool front_ = false;
    bool mapped_ = false;
    // It showed a buffer once and was unmapped since: its role waits for a new configure.
    bool wasMapped_ = false;
    double alpha_ = 1;
    long presented_ = 0;
    // The size in surface points the opaque region was last given for; 0 before the first frame.
    int opaqueWidth_ = 0;
    int opaqueHeight_ = 0;
    bool toldNoContext_ = false;
};

} // namespace fernlow::wallpaper
