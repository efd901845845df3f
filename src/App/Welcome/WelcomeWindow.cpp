/*
 * Builds the welcome window and ties its life to the flow and view inside it. The constructor
 * creates the flow, then the window, then the view, which works on the flow and is a child of the
 * window. Window events come back through the nested widget: activation, showing and hiding lead
 * to syncActivity, an accepted close to willClose. Finishing travels the other way, from the view
 * through a callback to onFinish, and leaves the window open.
 */
#include "App/Welcome/WelcomeWindow.h"

#include "App/Welcome/WelcomeStyle.h"
#include "App/Welcome/WelcomeView.h"
#include "SceneBase/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::L;

class WelcomeWindow::Window : public QWidget {
public:
    explicit Window(WelcomeWindow& owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // The base handler runs first, so its decision on the event is known here; an ignored
        // close leaves flow and owner untouched.
        if (event->isAccepted()) owner_.willClose();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange) owner_.syncActivity();
        // Minimising ends an open edit, as willClose does on closing.
        if (event->type() == QEvent::WindowStateChange && isMinimized() && owner_.flow_->editing()) {
            owner_.flow_->closePalette();
        }
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        owner_.syncActivity();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        owner_.syncActivity();
    }

private:
    WelcomeWindow& owner_;
};

// The smaller of the two ratios wins, so both sides fit and the proportions stay. An available
// area of 1280 x 650 leaves 1256 x 626; the height gives s = 626 / 702, about 0.892, and the
// result is 499 x 626. The figures used without a screen exceed the design size, so s stays 1.
QSize WelcomeWindow::contentSize(std::optional<QRect> visible) {
    const double width = visible ? visible->width() - 24 : 1416;
    const double height = visible ? visible->height() - 24 : 876;
    const double s = std::min({1.0, width / 560, height / 702});
    return QSize(static_cast<int>(std::lround(560 * s)), static_cast<int>(std::lround(702 * s)));
}

WelcomeWindow::WelcomeWindow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look,
                             const scene::Theme& theme, bool dressOnly, WelcomePalette* palette)
    : flow_(std::make_unique<WelcomeFlow>(gpu, look, theme, dressOnly, palette)),
      self_(std::make_shared<WelcomeWindow*>(this)) {
    window_ = std::make_unique<Window>(*this);
    window_->setObjectName("welcome");
    // CustomizeWindowHint drops the default decorations, so just the listed ones appear; there is
    // no maximise button to go against the fixed size.
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window_->setWindowTitle(QString::fromStdString(dressOnly ? L("装扮你的小羊", "Make this sheep yours")
                                                             : L("欢迎使用 Fernlow", "Welcome to Fernlow")));
    std::optional<QRect> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry();
    const QSize size = contentSize(visible);
    window_->setFixedSize(size);
    flow_->window = window_.get();

    // The callback holds a weak pointer to a small cell containing this, not the bare pointer.
    // Once the destructor has reset self_, lock() gives null and a late finish does nothing.
    std::weak_ptr<WelcomeWindow*> weak = self_;
    auto finish = [weak] {
        auto self = weak.lock();
        if (!self) return;
        WelcomeWindow& window = **self;
        if (window.onFinish) window.onFinish(*window.flow_);
    };
    // Without a GPU the view receives an empty renderer. The constructor copied gpu into the flow
    // instead of moving it, so it can still be tested here.
    OutfitPortrait::Renderer renderer = gpu ? OutfitPortrait::gpuRenderer() : OutfitPortrait::Renderer();
    view_ = new WelcomeView(*flow_, finish, std::move(renderer), window_.get());
    view_->setGeometry(QRect(QPoint(0, 0), size));
    view_->setFocus();
    if (visible) window_->move(visible->center() - QPoint(size.width() / 2, size.height() / 2));
}

WelcomeWindow::~WelcomeWindow() {
    // Destroying the window is not the user closing it.
    onClose = nullptr;
    // Order matters: the finish callback is cut off first, then the window goes and takes its
    // child view along, while the flow that the view refers to still exists.
    self_.reset();
    window_.reset();
}

QWidget& WelcomeWindow::window() const { return *window_; }

void WelcomeWindow::show() {
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
    view_->setFocus();
    syncActivity();
}

void WelcomeWindow::close() { window_->close(); }

void WelcomeWindow::willClose() {
    if (flow_->editing()) flow_->closePalette();
    // The flow is already inactive, with its palette closed, when the handler runs.
    flow_->setActive(false);
    if (onClose) {
        // The handler may let go of this window; it is kept in a local while it runs.
        std::function<void()> closing = onClose;
        // This stays the last statement, as members may be gone once the handler returns.
        closing();
    }
}

void WelcomeWindow::syncActivity() {
    // Events can arrive while window_ is unset, during construction or teardown.
    if (!window_) return;
    flow_->setActive(window_->isVisible() && !window_->isMinimized() && window_->isActiveWindow());
}

} // namespace fernlow::app
