#include "Wallpaper/Hosting/Wayland/WaylandHostSurface.h"

#include "Platform/Log.h"
#include "Render/Gpu/Gl.h"

#include <wayland-client.h>

#include <cmath>

namespace fernlow::wallpaper {

WaylandHostSurface::WaylandHostSurface(std::shared_ptr<const render::GPU> gpu, WaylandGlContext& context,
                                       std::unique_ptr<platform::WaylandSurface> surface,
                                       std::unique_ptr<WaylandSurfaceRole> role, const ScreenInfo& screen,
                                       const render::BakeSettings& drawableSize, const platform::Clock& clock)
    : gpu_(std::move(gpu)), context_(context), surface_(std::move(surface)), role_(std::move(role)), screen_(screen),
      clock_(clock), frames_(gpu_, drawableSize) {
    surface_->onFrame = [this](std::uint32_t) {
        // Everything presented so far has reached the screen.
        waitingSince_.reset();
    };
    surface_->setPointerHandler([this](const platform::WaylandPointerEvent& event) {
        if (onPointer) onPointer(event, toScreen(event.x, event.y));
    });
    // A configure after the first frame (a new size, the compositor showing the role again) is answered with it.
    role_->onConfigure = [this] {
        if (frames_.hasFrame()) present();
    };
}

ScreenInfo::Point WaylandHostSurface::toScreen(double x, double y) const {
    const double width = role_->width() > 0 ? role_->width() : screen_.frame.width;
    const double height = role_->height() > 0 ? role_->height() : screen_.frame.height;
    // The surface covers the screen's frame, y down from its top.
    return {screen_.frame.minX() + x * screen_.frame.width / width, screen_.frame.maxY() - y * screen_.frame.height / height};
}

WaylandHostSurface::~WaylandHostSurface() {
    if (onGone) onGone();
    role_->onConfigure = nullptr;
    surface_->onFrame = nullptr;
    surface_->setPointerHandler(nullptr);
    frames_.releaseFences();
    window_.reset();
    (void)gpu_->makeCurrent();
}

void WaylandHostSurface::orderFront() {
    front_ = true;
    askToShowAgain();
    if (alpha_ > 0 && frames_.hasFrame()) present();
}

void WaylandHostSurface::askToShowAgain() {
    // Unmapped before: a commit without a buffer asks for the configure that must come before the next picture,
    // whose handler presents.
    if (!mapped_ && wasMapped_ && !role_->isConfigured()) surface_->commit();
}

void WaylandHostSurface::orderOut() {
    front_ = false;
    unmap();
}

void WaylandHostSurface::setAlpha(double alpha) {
    alpha_ = alpha;
    if (alpha <= 0) {
        unmap();
    } else if (front_ && frames_.hasFrame() && !mapped_) {
        askToShowAgain();
        present();
    }
}

bool WaylandHostSurface::takeContext() {
    // Other code on this thread may have left its own context current, or none (a context or EGL surface of its own
    // destroyed while current): the frame's calls would then reach another context or no driver at all, and a fence
    // wait of the latter hears an answer it never gets past.
    if (context_.isCurrent()) return true;
    if (auto current = gpu_->makeCurrent(); !current) {
        if (!toldNoContext_) {
            platform::logError("wallpaper",
                               "The meadow's GPU context cannot be made current: " + current.error().message);
            toldNoContext_ = true;
        }
        return false;
    }
    return true;
}

std::optional<HostSurface::Drawable> WaylandHostSurface::nextDrawable() {
    if (!takeContext()) return std::nullopt;
    return frames_.nextDrawable();
}

bool WaylandHostSurface::makeCommandBuffer() { return frames_.makeCommandBuffer(); }

void WaylandHostSurface::drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow,
                                        const Drawable& drawable) {
    if (frames_.compose(frame, meadow, drawable)) present();
}

bool WaylandHostSurface::drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                                   StillDone done) {
    if (!takeContext()) return false;
    return frames_.drawStill(frame, meadow, width, height, std::move(done));
}

void WaylandHostSurface::present() {
    // On a lost connection nothing can be shown, and saying so every frame would only fill the log.
    if (!front_ || alpha_ <= 0 || !role_->isConfigured() || surface_->display().isLost()) return;
    const int scale = std::max(1, static_cast<int>(std::lround(screen_.scale)));
    const int width = role_->width() * scale;
    const int height = role_->height() * scale;
    if (width <= 0 || height <= 0) return;
    if (!window_) {
        auto made = context_.egl().window(*surface_, width, height);
        if (!made) {
            platform::logError("wallpaper", "The meadow's Wayland surface cannot be drawn: " + made.error().message);
            return;
        }
        window_ = std::move(made).value();
    } else if (window_->width() != width || window_->height() != height) {
        window_->resize(width, height);
    }
    if (!window_->makeCurrent()) {
        (void)gpu_->makeCurrent();
        return;
    }
    gpu_->presentToFramebuffer(frames_.drawable(), 0, width, height);
    if (context_.egl().hasAlpha()) {
        // The frame's alpha is whatever the composition left, near 0 over the hills; the compositor would blend
        // the desktop's own picture through it. Written as 1 the meadow is what it is: opaque.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (opaqueWidth_ != role_->width() || opaqueHeight_ != role_->height()) {
        opaqueWidth_ = role_->width();
        opaqueHeight_ = role_->height();
        surface_->setOpaqueRegion({0, 0, opaqueWidth_, opaqueHeight_});
    }
    surface_->setBufferScale(scale);
    // The callback goes with the commit the swap makes.
    surface_->requestFrame();
    if (!waitingSince_) waitingSince_ = clock_.now();
    if (window_->swapBuffers()) {
        mapped_ = true;
        ++presented_;
    }
    frames_.markPresented();
    glFlush();
    if (auto current = gpu_->makeCurrent(); !current) {
        platform::logError("wallpaper", "The GPU context was lost after presenting: " + current.error().message);
    }
}

void WaylandHostSurface::unmap() {
    if (!mapped_) return;
    // A surface without a buffer is not shown; the next swap attaches one again.
    wl_surface_attach(surface_->surface(), nullptr, 0, 0);
    surface_->commit();
    role_->unmapped();
    mapped_ = false;
    wasMapped_ = true;
    // An unmapped surface is answered nothing; that says nothing about what covers it.
    waitingSince_.reset();
}

} // namespace fernlow::wallpaper
