#include "Wallpaper/Hosting/X11/QtScreenWindow.h"

#include "Platform/Log.h"
#include "Render/Gpu/Gl.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

// Xlib's macros would clash with Qt's headers, so the presenter comes last.
#include "Wallpaper/Hosting/X11/X11ShmPresenter.h"

namespace fernlow::wallpaper {

namespace {

// Qt's xcb platform reads this property when it creates the native window and types the window with it; 2 is its
// desktop type.
constexpr const char* windowTypeProperty = "_q_xcb_wm_window_type";
constexpr int desktopWindowType = 2;

} // namespace

// The native window; it repaints from the last frame whenever the window system shows it again.
class QtScreenWindow::Window final : public QWindow {
public:
    Window(QtScreenWindow& owner, QScreen& screen) : QWindow(&screen), owner_(owner) {}

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed() && owner_.frames_.hasFrame()) owner_.present();
    }

private:
    QtScreenWindow& owner_;
};

QtScreenWindow::QtScreenWindow(std::shared_ptr<const render::GPU> gpu, QtGlContext& context, QScreen& screen,
                               const ScreenInfo& info, const render::BakeSettings& drawableSize)
    : gpu_(gpu), context_(context), window_(std::make_unique<Window>(*this, screen)), frames_(gpu, drawableSize) {
    window_->setSurfaceType(QSurface::OpenGLSurface);
    window_->setFormat(context_.context().format());
    window_->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                      Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint);
    window_->setProperty(windowTypeProperty, desktopWindowType);
    window_->setTitle(QString::fromStdString("Fernlow meadow " + info.name));
    window_->setGeometry(screen.geometry());
    window_->create();
    putNotices_ = std::make_unique<QObject>();
}

QtScreenWindow::~QtScreenWindow() {
    // The presenter's fence belongs to the renderer's context; its thread ends here, after the read it is making.
    if (shm_) (void)gpu_->makeCurrent();
    shm_.reset();
    // Notices of reads still queued for the main loop go with it.
    putNotices_.reset();
    frames_.releaseFences();
    window_->destroy();
}

QWindow& QtScreenWindow::window() const { return *window_; }

void QtScreenWindow::orderFront() {
    front_ = true;
    if (alpha_ > 0 && !window_->isVisible()) window_->show();
}

void QtScreenWindow::orderOut() {
    front_ = false;
    window_->hide();
}

void QtScreenWindow::setAlpha(double alpha) {
    alpha_ = alpha;
    window_->setOpacity(alpha);
    if (alpha > 0 && front_ && !window_->isVisible()) window_->show();
}

std::optional<HostSurface::Drawable> QtScreenWindow::nextDrawable() { return frames_.nextDrawable(); }

bool QtScreenWindow::makeCommandBuffer() { return frames_.makeCommandBuffer(); }

void QtScreenWindow::drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow,
                                    const Drawable& drawable) {
    if (frames_.compose(frame, meadow, drawable)) present(frames_.presentedPart());
}

bool QtScreenWindow::drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                               StillDone done) {
    if (!shm_) return frames_.drawStill(frame, meadow, width, height, std::move(done));
    // The presenter's thread reads the still too, and the pixels and the still come back through the main loop.
    QObject* notices = putNotices_.get();
    auto reader = [this, notices](std::shared_ptr<render::Texture> still, StillDone stillDone) {
        shm_->readStill(std::move(still), [notices, stillDone](std::shared_ptr<render::Texture> texture,
                                                               std::vector<std::uint8_t> bytes) {
            QMetaObject::invokeMethod(
                notices,
                [texture = std::move(texture), bytes = std::move(bytes), stillDone]() mutable {
                    texture.reset();
                    stillDone(std::move(bytes));
                },
                Qt::QueuedConnection);
        });
    };
    return frames_.drawStill(frame, meadow, width, height, std::move(done), reader);
}

bool QtScreenWindow::drawableReady() {
    if (shm_ && shm_->frameInFlight()) {
        putWhenRead();
        if (shm_ && shm_->frameInFlight()) return false;
    }
    return frames_.drawableReady();
}

void QtScreenWindow::putWhenRead() {
    if (!shm_ || !shm_->frameInFlight()) return;
    if (shm_->putWhenRead()) {
        ++presented_;
        if (frameDone_) frameDone_();
    }
}

bool QtScreenWindow::frameOut() const { return shm_ && shm_->frameInFlight(); }

long QtScreenWindow::sharedMemorySegments() const { return shm_ ? shm_->segmentsMade() : 0; }

bool QtScreenWindow::presentThroughSharedMemory(std::optional<Region> part) {
    if (shmTried_ && !shm_) return false;
    // An expose may come while another context is current; the frame is read on the renderer's.
    if (!gpu_->makeCurrent()) return false;
    if (!shmTried_) {
        shmTried_ = true;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 && gpu_->capabilities().software) {
            const render::Texture& frame = frames_.drawable();
            // The presenter reads frames on a thread of its own, with a context of the renderer's share group.
            auto reader = gpu_->context().makeShared();
            QObject* notices = putNotices_.get();
            // Told on the presenter's thread; the main loop then learns what was put.
            auto readDone = [this, notices] {
                QMetaObject::invokeMethod(notices, [this] { putWhenRead(); }, Qt::QueuedConnection);
            };
            if (reader) {
                shm_ = X11ShmPresenter::make(x11->display(), static_cast<::Window>(window_->winId()), frame.width(),
                                             frame.height(), std::move(reader).value(), readDone);
            }
            platform::logInfo("wallpaper", shm_ ? "Frames reach the desktop window through shared memory"
                                                : "Frames reach the desktop window through GL buffer swaps");
        }
    }
    if (!shm_) return false;
    std::optional<X11ShmPresenter::Part> put;
    if (part) put = X11ShmPresenter::Part{part->x, part->y, part->width, part->height};
    // The frame is put by the presenter's thread once the GPU has drawn it; until then the loop handles input and
    // the window keeps its picture.
    if (shm_->present(frames_.drawable(), put)) return true;
    platform::logError("wallpaper", "The desktop window's shared memory could not be remade; presenting through GL");
    shm_.reset();
    return false;
}

void QtScreenWindow::present(std::optional<Region> part) {
    // A window that is not shown has nothing to swap; its expose brings the last frame back.
    if (!window_->isVisible() || !window_->isExposed()) return;
    if (presentThroughSharedMemory(part)) {
        // Counted once it is put; the drawable is free again once the read has passed the mark.
        frames_.markPresented();
        return;
    }
    if (!context_.makeCurrentOn(*window_)) {
        (void)gpu_->makeCurrent();
        return;
    }
    const qreal ratio = window_->devicePixelRatio();
    const int width = static_cast<int>(window_->width() * ratio + 0.5);
    const int height = static_cast<int>(window_->height() * ratio + 0.5);
    gpu_->presentToFramebuffer(frames_.drawable(), context_.context().defaultFramebufferObject(), width, height);
    context_.swapBuffers(*window_);
    frames_.markPresented();
    glFlush();
    ++presented_;
    if (auto current = gpu_->makeCurrent(); !current) {
        platform::logError("wallpaper", "The GPU context was lost after presenting: " + current.error().message);
    }
}

} // namespace fernlow::wallpaper
