/*
 * Puts the scene gallery, its preview stage and the settings panel into one top-level Qt window
 * and runs the preview only while the user can see it. Window events come in through the nested
 * widget and end in syncPreview, which starts or stops the stage, or in closed, which also unloads
 * it. The constructor wires stage and panel to each other with callbacks. The flag isOpen_ is
 * raised by show and dropped on close, and it decides whether the applied scene is selected afresh
 * and whether the preview may run.
 */
#include "App/MainWindow.h"

#include "App/CircleMenu.h"
#include "Scene/Base/Text.h"
#include "Scene/Simulation.h"

#include <QCloseEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

// Turns Qt's window events into calls on the owner. Each handler runs the QWidget version first.
// The owner holds this widget in a unique_ptr, so the reference stays valid for the widget's whole
// life.
class MainWindow::Window final : public QWidget {
public:
    explicit Window(MainWindow& owner) : QWidget(nullptr, Qt::Window), owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        owner_.closed();
    }
    // The stage runs only while the window is really seen: active, shown and not minimised.
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) {
            owner_.syncPreview();
        }
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        owner_.syncPreview();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // Stops the stage directly, so previewSuspended_ keeps its value here, unlike in
        // syncPreview.
        owner_.stage_->stop();
    }

private:
    MainWindow& owner_;
};

// Without a screen it reckons with a height of 900 and a width limit of 1296. At aspect 1.6, a
// 1920x1040 area gives 1152, clamped to 720, and a height of 720 / 1.6 + 440 = 890. A 1366x728
// area gives 652.8 wide, and its height of 848 is cut to 94% of the screen, so the result is
// 653x684.
QSize MainWindow::initialSize(std::optional<QSize> visible, double aspect) {
    const double height = visible ? visible->height() : 900;
    const double widthLimit = visible ? 0.9 * visible->width() : 1296;
    // The screen limit comes after the clamp, so it can go below 460: a screen 480 wide gives 432.
    const double w = std::min(std::clamp((height - 320) * aspect, 460.0, 720.0), widthLimit);
    const double h = std::min(w / aspect + 440, 0.94 * height);
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

MainWindow::MainWindow(wallpaper::WallpaperController& controller, scene::Settings& settings, CircleMenu& circle)
    : controller_(controller), panel_(std::make_unique<PasturePanel>(settings, controller, circle)),
      window_(std::make_unique<Window>(*this)) {
    window_->setObjectName("main");
    window_->setWindowTitle("Fernlow");
    const scene::float2 preview = controller_.previewSize();
    // A preview without height would divide by zero, so 1.6 stands in.
    const double aspect = preview.y > 0 ? preview.x / preview.y : 1.6;
    panel_->setAspect(aspect);

    std::optional<QSize> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry().size();
    window_->resize(initialSize(visible, aspect));
    window_->setMinimumSize(400, std::min(440, visible ? visible->height() : 440));
    window_->setMaximumWidth(820);

    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    stage_ = new SceneStage(controller_);
    stage_->ringInsets = QMargins(6, 36, 6, 64);
    gallery_ = new MeadowGallery(*panel_, stage_, window_.get());
    layout->addWidget(gallery_);

    // The stage's reports reach the panel, and the panel's choice of scene reaches the stage. Both live as long as
    // the window; the stage is a widget of the window and goes with it.
    PasturePanel* panel = panel_.get();
    stage_->onWriting = [panel](bool writing) {
        panel->setWriting(writing);
        if (writing) panel->setGreeting(std::nullopt);
    };
    stage_->onPending = [panel](bool pending) {
        // Passes on changes only, so a repeated report does not set the panel again.
        if (panel->previewPending() != pending) panel->setPreviewPending(pending);
    };
    stage_->onFailure = [panel] {
        panel->setRenderedTheme(std::nullopt);
        panel->setPreviewPending(false);
    };
    stage_->onInstall = [panel](const scene::Theme& theme, double aspect) {
        panel->setRenderedTheme(theme);
        if (panel->aspect() != aspect) panel->setAspect(aspect);
    };
    // The panel is declared before the window and so outlives it; the QPointer turns null with the
    // stage, and a late choice of scene then does nothing.
    QPointer<SceneStage> stage(stage_);
    panel_->preview = [stage](const scene::Theme& theme) {
        if (stage) stage->show(theme);
    };

    // What the menu bar's keys do elsewhere.
    auto* quit = new QShortcut(QKeySequence::Quit, window_.get());
    QObject::connect(quit, &QShortcut::activated, window_.get(), [this] {
        // Looked up at each key press, so the owner can set onQuit after construction.
        if (onQuit) onQuit();
    });
    auto* close = new QShortcut(QKeySequence::Close, window_.get());
    QObject::connect(close, &QShortcut::activated, window_.get(), [this] { window_->close(); });
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window_.get());
    QObject::connect(settingsKey, &QShortcut::activated, window_.get(), [this] { showSettings(); });
    auto* notesKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window_.get());
    QObject::connect(notesKey, &QShortcut::activated, window_.get(),
                     [this] { panel_->perform(PasturePanel::Action::of(PasturePanel::Action::Kind::notes)); });
}

// Defined here, where Window is a complete type, as the unique_ptr needs to delete it. Members go
// in reverse order: the window before the panel its callbacks point to.
MainWindow::~MainWindow() = default;

void MainWindow::show() {
    if (window_->isMinimized()) window_->showNormal();
    if (!isOpen_) panel_->select(controller_.theme());
    // Must be set before the window shows, because showEvent calls syncPreview, which keeps the
    // stage stopped while isOpen_ is false.
    isOpen_ = true;
    panel_->refresh(true);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // A window that was already visible gets no new show event, so the preview is brought up to
    // date here too.
    syncPreview();
}

QWidget& MainWindow::window() const { return *window_; }

bool MainWindow::isVisible() const { return window_->isVisible(); }

void MainWindow::closed() {
    // The callback runs while isOpen still answers true; a close event on a window that is not
    // open does not report again.
    if (isOpen_ && onClosed) onClosed();
    isOpen_ = false;
    panel_->setGreeting(std::nullopt);
    panel_->setRenderedTheme(std::nullopt);
    panel_->setShowingSettings(false);
    suspendPreview();
    stage_->unload();
}

void MainWindow::refresh() {
    if (isVisible()) panel_->refresh(false);
}

void MainWindow::accessChanged() {
    if (!isVisible()) return;
    stage_->accessChanged();
    panel_->refresh(false);
}

void MainWindow::updateCompanion() {
    // There may be no simulation yet; the panel is refreshed all the same, even while the window
    // is hidden.
    if (scene::Simulation* pasture = stage_->simulation()) pasture->setLocalLook(controller_.localLook());
    panel_->refresh(false);
}

void MainWindow::reset() {
    if (!isVisible()) return;
    panel_->setRenderedTheme(std::nullopt);
    stage_->unload();
    stage_->show(panel_->selection());
}

void MainWindow::suspendPreview() {
    previewSuspended_ = true;
    stage_->stop();
}

// Every condition must hold: an open, visible window that is not the active one still gets no
// preview.
bool MainWindow::previewWanted() const {
    const bool foreground = isForeground ? isForeground()
                                         : QGuiApplication::applicationState() == Qt::ApplicationActive;
    return isOpen_ && foreground && window_->isActiveWindow() && window_->isVisible() && !window_->isMinimized();
}

void MainWindow::syncPreview() {
    previewSuspended_ = !previewWanted();
    if (previewSuspended_) {
        stage_->stop();
    } else {
        stage_->start();
    }
}

bool MainWindow::writeNote() {
    if (stage_->notes()) return false;
    stage_->writeNote();
    return true;
}

void MainWindow::showSettings() {
    if (!isOpen_) show();
    panel_->setShowingSettings(true);
}

} // namespace fernlow::app
