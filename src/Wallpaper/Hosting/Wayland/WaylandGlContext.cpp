/*
 * Wraps EGL contexts in the renderer's owner interface, so that every GL context call on Wayland
 * ends in an EGL one. The main context makes its sharing partner here and hands it out as an owner
 * of its own.
 */
#include "Wallpaper/Hosting/Wayland/WaylandGlContext.h"

#include "Platform/Egl/EglContext.h"

namespace fernlow::wallpaper {

namespace {

// The bake thread's context: it draws only into the share group's textures, never on a surface.
class SharedWaylandGlContext final : public render::GlContextOwner {
public:
    explicit SharedWaylandGlContext(std::unique_ptr<platform::EglContext> context) : context_(std::move(context)) {}

    platform::Result<void> makeCurrent() override { return context_->makeCurrent(); }
    void doneCurrent() override { context_->doneCurrent(); }
    bool isCurrent() const override { return context_->isCurrent(); }
    void* procAddress(const char* name) const override { return platform::EglContext::procAddress(name); }

private:
    std::unique_ptr<platform::EglContext> context_;
};

} // namespace

platform::Result<std::unique_ptr<render::GlContextOwner>> WaylandGlContext::makeShared() {
    auto shared = context_->makeShared();
    // A refused context is returned as an error; value() is taken only past this test.
    if (!shared) return shared.error();
    // The wrapper takes the EGL context over and the caller owns the wrapper, so one pointer
    // governs both.
    return std::unique_ptr<render::GlContextOwner>(new SharedWaylandGlContext(std::move(shared).value()));
}

} // namespace fernlow::wallpaper
