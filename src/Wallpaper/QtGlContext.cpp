/*
 * Owns one OpenGL context and an offscreen surface, so that GPU work can run without a window.
 * Creation checks what the driver really gave before handing out an object; afterwards the same
 * context can move to a window's surface for presenting and back again through makeCurrent.
 */
#include "Wallpaper/QtGlContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace fernlow::wallpaper {

using platform::Error;

QSurfaceFormat QtGlContext::surfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Frames are composed into textures with their own depth; the windows only receive finished pictures.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setAlphaBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1);
    return format;
}

platform::Result<std::unique_ptr<QtGlContext>> QtGlContext::create() {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(surfaceFormat());
    if (!context->create()) return Error("No GPU context: the desktop has no OpenGL context to give");
    // The requested format is only a wish, so the created context is asked what it got. Version
    // 4.6 gives 46 and passes, 4.3 gives 43 and fails, and a profile other than core fails at any
    // version.
    QSurfaceFormat got = context->format();
    if (got.majorVersion() * 10 + got.minorVersion() < 45 || got.profile() != QSurfaceFormat::CoreProfile) {
        return Error("No GPU context: OpenGL 4.5 core is needed, the desktop offers " +
                     std::to_string(got.majorVersion()) + "." + std::to_string(got.minorVersion()));
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format obtained, not the one requested, because a context needs a
    // compatible surface to become current.
    surface->setFormat(got);
    surface->create();
    if (!surface->isValid()) return Error("No GPU context: no offscreen surface for the OpenGL context");
    return std::unique_ptr<QtGlContext>(new QtGlContext(std::move(context), std::move(surface)));
}

QtGlContext::QtGlContext(std::unique_ptr<QOpenGLContext> context, std::unique_ptr<QOffscreenSurface> surface)
    : context_(std::move(context)), surface_(std::move(surface)) {}

QtGlContext::~QtGlContext() {
    // Another context that is current on this thread is left alone.
    if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

platform::Result<void> QtGlContext::makeCurrent() {
    // The surface is compared too: after makeCurrentOn the context is still current, but on a
    // window, and testing the context alone would leave it there.
    if (QOpenGLContext::currentContext() == context_.get() && context_->surface() == surface_.get()) return {};
    if (!context_->makeCurrent(surface_.get())) return Error("the OpenGL context cannot be made current");
    return {};
}

void QtGlContext::doneCurrent() {
    if (QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

bool QtGlContext::isCurrent() const { return QOpenGLContext::currentContext() == context_.get(); }

void* QtGlContext::procAddress(const char* name) const {
    return reinterpret_cast<void*>(context_->getProcAddress(name));
}

// The context stays on the given surface until another call moves it.
bool QtGlContext::makeCurrentOn(QSurface& surface) { return context_->makeCurrent(&surface); }

void QtGlContext::swapBuffers(QSurface& surface) { context_->swapBuffers(&surface); }

} // namespace fernlow::wallpaper
