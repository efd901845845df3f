/*
 * Starts the preview program: it creates the flow, stages it, then builds a fixed-size window
 * around the preview and shows it. The delegate owns both flow and window, while the preview
 * belongs to the window as its child. Closing or minimizing the window is reported to the flow,
 * and ending the program goes through the replaceable terminate function.
 */
#include "App/Welcome/NuzzlePreviewDelegate.h"

#include "SceneBase/Text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace fernlow::app {

using scene::L;

class NuzzlePreviewDelegate::Window : public QWidget {
public:
    explicit Window(NuzzlePreviewDelegate& owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // A refused close leaves the window open, so neither the flow nor the program may stop. On
        // an accepted one the flow is made inactive before the program is told to end.
        if (!event->isAccepted()) return;
        if (owner_.flow_) owner_.flow_->setActive(false);
        if (owner_.terminate) owner_.terminate();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The flow rests while the window is minimized and becomes active again when it is
        // restored.
        if (event->type() == QEvent::WindowStateChange && owner_.flow_) owner_.flow_->setActive(!isMinimized());
    }

private:
    NuzzlePreviewDelegate& owner_;
};

NuzzlePreviewDelegate::NuzzlePreviewDelegate() : terminate([] { QCoreApplication::quit(); }) {}

NuzzlePreviewDelegate::~NuzzlePreviewDelegate() {
    // Destroying the window is not the user closing it.
    terminate = nullptr;
    // This also destroys the preview, which unregisters from the flow in its destructor, so flow_
    // must still exist here.
    window_.reset();
}

QWidget* NuzzlePreviewDelegate::window() const { return window_.get(); }

// Call this once, after the QApplication exists: a second call would replace the flow while the
// first window's preview still refers to it.
void NuzzlePreviewDelegate::applicationDidFinishLaunching() {
    // The demo meadow is painted without the GPU, and the preview shows no custom portraits, so it needs no context.
    flow_ = std::make_unique<WelcomeFlow>(nullptr, scene::SheepLook(), scene::Theme::golden(), false);
    // Staging comes before the preview is built, because its constructor already syncs from the
    // flow's page.
    flow_->pairPreview = true;
    flow_->setPage(WelcomeFlow::Page::friends);

    std::optional<QRect> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry();
    const QSize size = NuzzlePreview::windowSize(visible);

    window_ = std::make_unique<Window>(*this);
    window_->setObjectName("nuzzle-preview");
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window_->setWindowTitle(QString::fromStdString(L("Fernlow  ·  双羊试玩", "Fernlow  ·  Nuzzle preview")));
    window_->setFixedSize(size);
    preview_ = new NuzzlePreview(*flow_, window_.get());
    preview_->setGeometry(QRect(QPoint(0, 0), size));

    // Without a menu bar on Linux the quit command lives on the window as its usual shortcut.
    auto* quit = new QAction(QString::fromStdString(L("退出试玩", "Quit preview")), window_.get());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, window_.get(), [this] {
        // Read when the command fires, so a function set after launch is the one that runs.
        if (terminate) terminate();
    });
    window_->addAction(quit);

    if (visible) window_->move(visible->center() - QPoint(size.width() / 2, size.height() / 2));
    window_->show();
    window_->raise();
    window_->activateWindow();
    preview_->setFocus();
}

} // namespace fernlow::app
