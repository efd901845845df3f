#pragma once

#include "Platform/Result.h"
#include "Render/Gpu/GlContextOwner.h"

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QSurface;
class QSurfaceFormat;

namespace fernlow::wallpaper {

// The desktop program's GPU context: an OpenGL 4.5 core context of Qt's, current on a small offscreen surface of its
// own. Every desktop window presents through this same context, made current on the window's surface only for as
// long as presenting takes, so the windows need no contexts of their own and no work has to be synchronised between
// contexts. Needs a QGuiApplication; main thread only.
class QtGlContext final : public render::GlContextOwner {
public:
    // The format every desktop window is made with, so that the context can draw into any of them.
    static QSurfaceFormat surfaceFormat();

    static platform::Result<std::unique_ptr<QtGlContext>> create();
    ~QtGlContext() override;
    QtGlContext(const QtGlContext&) = delete;
    QtGlContext& operator=(const QtGlContext&) = delete;

    platform::Result<void> makeCurrent() override;
    void doneCurrent() override;
    bool isCurrent() const override;
    void* procAddress(const char* name) const override;
    // A context of Qt's in this one's share group, on an offscreen surface of its own, to be made current on
    // another thread (the bake thread pulls it over when it first makes it current).
    platform::Result<std::unique_ptr<render::GlContextOwner>> makeShared() override;

    // Makes the context current on a window's surface, to present into it; false when that is refused.
    bool makeCurrentOn(QSurface& surface);
    void swapBuffers(QSurface& surface);

    QOpenGLContext& context() const { return *context_; }

private:
    QtGlContext(std::unique_ptr<QOpenGLContext> context, std::unique_ptr<QOffscreenSurface> surface);

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
};

} // namespace fernlow::wallpaper
