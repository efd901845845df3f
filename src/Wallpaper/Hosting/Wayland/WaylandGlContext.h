#pragma once

#include "Platform/Result.h"
#include "Platform/Wayland/WaylandEglContext.h"
#include "Render/Gpu/GlContextOwner.h"

#include <memory>

namespace fernlow::wallpaper {

// The renderer's context on a Wayland desktop: the hosting's EGL context on its own Wayland connection, handed to
// the GPU. The host surfaces present through this same context, as the X11 windows do through Qt's. Main thread
// only; the shared contexts it makes are the bake thread's.
class WaylandGlContext final : public render::GlContextOwner {
public:
    explicit WaylandGlContext(std::unique_ptr<platform::WaylandEglContext> context) : context_(std::move(context)) {}

    platform::Result<void> makeCurrent() override { return context_->makeCurrent(); }
    void doneCurrent() override { context_->doneCurrent(); }
    bool isCurrent() const override { return context_->isCurrent(); }
    void* procAddress(const char* name) const override { return platform::WaylandEglContext::procAddress(name); }
    // A context of the same EGL display and share group for the bake thread, current there without a surface.
    platform::Result<std::unique_ptr<render::GlContextOwner>> makeShared() override;

    platform::WaylandEglContext& egl() const { return *context_; }

private:
    std::unique_ptr<platform::WaylandEglContext> context_;
};

} // namespace fernlow::wallpaper
