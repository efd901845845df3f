#include "Wallpaper/Notes/DesktopNotes.h"

#include "Wallpaper/Notes/NoteBar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <X11/Xlib.h>

#include <string>

namespace fernlow::wallpaper {

namespace {

std::optional<bool> pretendedCompositor;

// Seconds between two questions to the X server about its compositing manager.
constexpr double compositorRecheck = 1;

} // namespace

// The meadow under the glass, for a window that cannot be see-through: the host's latest frame, scaled to the
// window, drawn opaque.
class DesktopNotes::Backdrop final : public QWidget {
public:
    explicit Backdrop(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void show(QImage frame) {
        frame_ = std::move(frame);
        update();
    }
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (frame_.isNull()) {
            // Before the first frame arrives: the meadow's green, never black.
            painter.fillRect(rect(), QColor(92, 140, 80));
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), frame_);
    }

private:
    QImage frame_;
};

bool DesktopNotes::compositorRuns() {
    if (pretendedCompositor) return *pretendedCompositor;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    // Without X (tests on the offscreen platform) there is nothing to see through anyway.
    if (!display) return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
}

void DesktopNotes::setCompositorForTesting(std::optional<bool> runs) { pretendedCompositor = runs; }

DesktopNotes::DesktopNotes(scene::PastureControls& scene, NoteAudio& audio, QRect geometry, std::optional<int> bottomInset,
                           const NotePasture* pasture) {
    window_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    window_->setWindowTitle("Fernlow note");
    window_->setGeometry(geometry);
    bar_ = new NoteBar(scene, audio, QRect(QPoint(0, 0), geometry.size()), bottomInset, pasture);
    bar_->onClose = [this] {
        lower();
        if (onClose) {
            auto done = std::move(onClose);
            onClose = nullptr;
            done();
        }
    };
    backdrop_ = new Backdrop(window_);
    backdrop_->setGeometry(QRect(QPoint(0, 0), geometry.size()));
    compositor_ = compositorRuns();
    backdrop_->setVisible(!compositor_);
    bar_->mount(window_);
    backdrop_->lower();
}

DesktopNotes::~DesktopNotes() {
    if (bar_) {
        bar_->onClose = nullptr;
        bar_->close(false, true);
        bar_->deleteLater();
    }
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
}

void DesktopNotes::advance(double now) {
    if (now - compositorAsked_ >= compositorRecheck || now < compositorAsked_) {
        compositorAsked_ = now;
        compositor_ = compositorRuns();
        if (backdrop_) backdrop_->setVisible(!compositor_);
    }
    if (bar_) {
        // Without a compositing manager the ink reaches the screen in the backdrop, a frame read back later.
        bar_->settleInkByFrames(compositor_);
        advanced_ = bar_->sceneHoldsDraft() ? bar_->glass().segments().size() : 0;
        bar_->advance(now);
    }
}

QWidget* DesktopNotes::backdrop() const { return backdrop_.data(); }

bool DesktopNotes::wantsBackdrop() const { return !compositor_ && window_ && window_->isVisible(); }

void DesktopNotes::showBackdrop(std::vector<std::uint8_t> bgra, int width, int height) {
    if (!backdrop_ || width <= 0 || height <= 0 || bgra.size() < static_cast<std::size_t>(width) * height * 4) return;
    // Little-endian 32-bit pixels with the last byte unused are exactly memory-order blue, green, red, unused.
    QImage frame(bgra.data(), width, height, width * 4, QImage::Format_RGB32);
    backdrop_->show(frame.copy());
    // This picture was drawn from a frame no older than the one before the last picture came: the ink the glass
    // held then is in it.
    if (bar_) bar_->glass().inkShown(settled_);
    settled_ = advanced_;
}

void DesktopNotes::suspend() {
    if (bar_) bar_->suspend();
}

void DesktopNotes::close(bool sent, bool immediate) {
    if (bar_) bar_->close(sent, immediate);
}

void DesktopNotes::lift() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (bar_) bar_->setFocus(Qt::ActiveWindowFocusReason);
}

void DesktopNotes::lower() {
    if (window_) window_->hide();
}

} // namespace fernlow::wallpaper
