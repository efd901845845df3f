#include "Wallpaper/QtScreenWindow.h"

// The compositor first: the Qt headers below define words it uses as names.
#include "Render/Compositor.h"

#include "Platform/Log.h"
#include "Render/Gl.h"

#include <QExposeEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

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
        if (isExposed() && owner_.hasFrame_) owner_.present();
    }

private:
    QtScreenWindow& owner_;
};

QtScreenWindow::QtScreenWindow(std::shared_ptr<const render::GPU> gpu, QtGlContext& context, QScreen& screen,
                               const ScreenInfo& info, const render::BakeSettings& drawableSize)
    : gpu_(gpu), context_(context), window_(std::make_unique<Window>(*this, screen)),
      compositor_(std::make_unique<render::Compositor>(gpu, render::PixelFormat::bgra8UnormSrgb)) {
    window_->setSurfaceType(QSurface::OpenGLSurface);
    window_->setFormat(context_.context().format());
    window_->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                      Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint);
    window_->setProperty(windowTypeProperty, desktopWindowType);
    window_->setTitle(QString::fromStdString("Fernlow meadow " + info.name));
    window_->setGeometry(screen.geometry());
    window_->create();
    drawable_ = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, drawableSize.width, drawableSize.height,
                              render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "drawable");
}

QtScreenWindow::~QtScreenWindow() {
    releaseFences();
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

std::optional<HostSurface::Drawable> QtScreenWindow::nextDrawable() {
    while (static_cast<int>(inFlight_.size()) >= maxFramesInFlight) {
        auto sync = static_cast<GLsync>(inFlight_.front());
        GLenum result = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT,
                                         static_cast<GLuint64>(drawableTimeout * 1e9));
        if (result == GL_TIMEOUT_EXPIRED) return std::nullopt;
        glDeleteSync(sync);
        inFlight_.pop_front();
    }
    return Drawable{drawable_};
}

bool QtScreenWindow::makeCommandBuffer() {
    commands_ = gpu_->queue().commandBuffer();
    return commands_ != nullptr;
}

void QtScreenWindow::drawAndPresent(const frame::FrameData& frame, const render::Meadow& meadow,
                                    const Drawable& drawable) {
    if (!commands_) return;
    compositor_->draw(frame, meadow, drawable.texture, *commands_);
    commands_->commit();
    commands_.reset();
    hasFrame_ = true;
    // Completed work runs its handlers here, among them those of the bake passes.
    gpu_->pollCompletions();
    present();
}

bool QtScreenWindow::drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                               StillDone done) {
    std::shared_ptr<render::CommandBuffer> commands = gpu_->queue().commandBuffer();
    if (!commands) return false;
    auto still = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, width, height,
                               render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "desktop still",
                               render::StorageMode::shared);
    compositor_->draw(frame, meadow, still, *commands);
    // GL reads a texture back on the thread whose context drew it, so the pixels are copied out in the completion
    // handler on the main thread, once the fence says the GPU is done; only the encoding leaves it.
    commands->addCompletedHandler([still, done = std::move(done)](render::CommandBuffer& buffer) {
        if (buffer.status() != render::CommandBuffer::Status::completed) return;
        done(still->read(0));
    });
    commands->commit();
    return true;
}

void QtScreenWindow::present() {
    // A window that is not shown has nothing to swap; its expose brings the last frame back.
    if (!window_->isVisible() || !window_->isExposed()) return;
    if (!context_.makeCurrentOn(*window_)) {
        (void)gpu_->makeCurrent();
        return;
    }
    const qreal ratio = window_->devicePixelRatio();
    const int width = static_cast<int>(window_->width() * ratio + 0.5);
    const int height = static_cast<int>(window_->height() * ratio + 0.5);
    gpu_->presentToFramebuffer(*drawable_, context_.context().defaultFramebufferObject(), width, height);
    context_.swapBuffers(*window_);
    inFlight_.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    glFlush();
    ++presented_;
    if (auto current = gpu_->makeCurrent(); !current) {
        platform::logError("wallpaper", "The GPU context was lost after presenting: " + current.error().message);
    }
}

void QtScreenWindow::releaseFences() {
    for (void* sync : inFlight_) glDeleteSync(static_cast<GLsync>(sync));
    inFlight_.clear();
}

} // namespace fernlow::wallpaper
