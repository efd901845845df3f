/*
 * Provides OpenGL 4.5 core contexts through Qt: a main context that rests on a hidden offscreen
 * surface, and on request a second one that shares its objects for use on another thread. The
 * factory checks context and surface before it builds the object, so failures come back as an
 * Error and not as a half-made context. Drawing into textures needs only the offscreen surface; to
 * show a picture, the same context is made current on a window's surface and its buffers are
 * swapped.
 */
#include "Wallpaper/Hosting/X11/QtGlContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

namespace fernlow::wallpaper {

using platform::Error;

namespace {

// The bake thread's context. Made on the main thread, where Qt wants surfaces made, and left without a thread of its
// own, so that the thread that first makes it current can pull it over (Qt makes a context current only on the
// thread it belongs to).
class SharedQtGlContext final : public render::GlContextOwner {
public:
    SharedQtGlContext(std::unique_ptr<QOpenGLContext> context, QOffscreenSurface* surface)
        : context_(std::move(context)), surface_(surface) {}

    ~SharedQtGlContext() override {
        // Qt keeps the current context per thread, so this releases it only when the destroying
        // thread is the one that holds it.
        if (QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
        context_.reset();
        // The surface belongs to the main thread and goes there.
        surface_->deleteLater();
    }

    platform::Result<void> makeCurrent() override {
        // A QObject without a thread may be pulled by whichever thread asks; once it has one, only
        // that thread can push it on. The first caller therefore keeps the context, and a call
        // from a second thread ends in the error below.
        if (!context_->thread()) context_->moveToThread(QThread::currentThread());
        if (context_->thread() != QThread::currentThread()) {
            return Error("the shared OpenGL context belongs to another thread");
        }
        if (QOpenGLContext::currentContext() == context_.get()) return {};
        if (!context_->makeCurrent(surface_)) return Error("the shared OpenGL context cannot be made current");
        return {};
    }

    void doneCurrent() override {
        if (QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
    }

    bool isCurrent() const override { return QOpenGLContext::currentContext() == context_.get(); }

    void* procAddress(const char* name) const override {
        return reinterpret_cast<void*>(context_->getProcAddress(name));
    }

private:
    std::unique_ptr<QOpenGLContext> context_;
    // Owned, though raw: a smart pointer would delete it on whichever thread destroys the context.
    QOffscreenSurface* surface_;
};

} // namespace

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
    QSurfaceFormat got = context->format();
    // Creation can succeed with a lesser version than the one requested, so the result is checked:
    // 4.6 gives 46 and passes, 3.3 gives 33 and is refused.
    if (got.majorVersion() * 10 + got.minorVersion() < 45 || got.profile() != QSurfaceFormat::CoreProfile) {
        return Error("No GPU context: OpenGL 4.5 core is needed, the desktop offers " +
                     std::to_string(got.majorVersion()) + "." + std::to_string(got.minorVersion()));
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    // Uses the format actually obtained, which may differ from the requested one, so that context
    // and surface match.
    surface->setFormat(got);
    surface->create();
    if (!surface->isValid()) return Error("No GPU context: no offscreen surface for the OpenGL context");
    return std::unique_ptr<QtGlContext>(new QtGlContext(std::move(context), std::move(surface)));
}

QtGlContext::QtGlContext(std::unique_ptr<QOpenGLContext> context, std::unique_ptr<QOffscreenSurface> surface)
    : context_(std::move(context)), surface_(std::move(surface)) {}

QtGlContext::~QtGlContext() {
    if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

platform::Result<void> QtGlContext::makeCurrent() {
    // The surface is compared too: after makeCurrentOn() the context is still current, but on a
    // window, and returning early would leave it there.
    if (QOpenGLContext::currentContext() == context_.get() && context_->surface() == surface_.get()) return {};
    if (!context_->makeCurrent(surface_.get())) return Error("the OpenGL context cannot be made current");
    return {};
}

void QtGlContext::doneCurrent() {
    if (QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

// Also true while the context is current on a window's surface.
bool QtGlContext::isCurrent() const { return QOpenGLContext::currentContext() == context_.get(); }

void* QtGlContext::procAddress(const char* name) const {
    return reinterpret_cast<void*>(context_->getProcAddress(name));
}

platform::Result<std::unique_ptr<render::GlContextOwner>> QtGlContext::makeShared() {
    auto shared = std::make_unique<QOpenGLContext>();
    shared->setFormat(context_->format());
    shared->setShareContext(context_.get());
    // Qt can create the context yet drop the sharing, which shows only as a null share context
    // afterwards.
    if (!shared->create() || !shared->shareContext()) {
        return Error("the desktop's OpenGL context cannot be shared with another thread");
    }
    auto* surface = new QOffscreenSurface();
    surface->setFormat(context_->format());
    surface->create();
    if (!surface->isValid()) {
        delete surface;
        return Error("no offscreen surface for the shared OpenGL context");
    }
    // Has to run on the thread that made the context, before the new owner can be handed to
    // another.
    shared->moveToThread(nullptr);
    return std::unique_ptr<render::GlContextOwner>(new SharedQtGlContext(std::move(shared), surface));
}

bool QtGlContext::makeCurrentOn(QSurface& surface) { return context_->makeCurrent(&surface); }

void QtGlContext::swapBuffers(QSurface& surface) { context_->swapBuffers(&surface); }

} // namespace fernlow::wallpaper
