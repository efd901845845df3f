/*
 * Runs the main window, where a stage previews the selected scene beside the panel's controls. The
 * inner widget class passes its events to MainWindow, which keeps the size within the allowed
 * range and decides in syncPreview() whether the stage runs. Callbacks set in the constructor join
 * the two halves: a selection goes to the stage, and the stage reports pending, installed and
 * failed scenes to the panel. show() and closed() bracket one opening with isOpen_, and the frame
 * is saved on hiding and read back at construction.
 */
#include "App/MainWindow/MainWindow.h"

#include "App/Circle/CircleMenu.h"
#include "App/Stage/StageNotes.h"
#include "App/Stage/StageRing.h"
#include "SceneBase/Text.h"
#include "Scene/Pasture/PastureControls.h"

#include <QCloseEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace fernlow::app {

class MainWindow::Window final : public QWidget {
public:
    explicit Window(MainWindow& owner) : QWidget(nullptr, Qt::Window), owner_(owner) {}

    // Covering and uncovering reach the native window as exposure changes, which the widget never sees.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == windowHandle() && event->type() == QEvent::Expose) owner_.syncPreview();
        return QWidget::eventFilter(watched, event);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        owner_.keepAllowedSize();
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        owner_.closed();
    }
    // The stage runs only while the window is really seen: active, shown and not minimised.
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Becoming active goes through becameActive(), which syncs the preview itself. The other
        // branch covers losing the focus, a repeated activation, and minimising or restoring.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && !active_) {
            active_ = true;
            owner_.becameActive();
        } else if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) {
            active_ = isActiveWindow();
            owner_.syncPreview();
        }
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        owner_.syncPreview();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        owner_.stage_->stop();
        owner_.saveFrame();
    }

private:
    MainWindow& owner_;
    // Whether the window was the active one at the last change, so that becoming it is told once.
    bool active_ = false;
};

// Width follows from the height left for the picture. For 1920 x 1080 and an aspect of 1.6, 760 *
// 1.6 = 1216 is cut to 720 and the height is 450 + 440 = 890. For 1366 x 768 it is 717 wide, and
// 94 % of the screen caps the height at 722.
QSize MainWindow::initialSize(std::optional<QSize> visible, double aspect) {
    const double height = visible ? visible->height() : 900;
    const double widthLimit = visible ? 0.9 * visible->width() : 1296;
    const double w = std::min(std::clamp((height - 320) * aspect, 460.0, 720.0), widthLimit);
    const double h = std::min(w / aspect + 440, 0.94 * height);
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

// The height must hold the picture at this width plus a part that shrinks as more scenes are
// offered. At 720 wide with 5 scenes and an aspect of 1.6, need is 78.5 + 76 + 450, rounded up to
// 605, so 720 x 500 becomes 720 x 605. The screen's limit is applied last and wins even over the
// minimum of 440. No scenes count as one.
QSize MainWindow::allowedSize(QSize proposed, std::optional<int> screenHeight, int offered, double aspect) {
    const double width = std::clamp(proposed.width(), 400, 820);
    const double limit = screenHeight ? *screenHeight : 100000;
    const int n = std::max(offered, 1);
    const double need = std::ceil((width - 72) / (n * 1.65) + 76 + width / (aspect > 0 ? aspect : 1.6));
    const double height = std::min(std::max({static_cast<double>(proposed.height()), need, 440.0}), limit);
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

MainWindow::MainWindow(wallpaper::WallpaperController& controller, scene::Settings& settings, CircleMenu& circle)
    : controller_(controller), settings_(settings), panel_(std::make_unique<PasturePanel>(settings, controller, circle)),
      window_(std::make_unique<Window>(*this)) {
    window_->setObjectName("main");
    window_->setWindowTitle("Fernlow");
    const scene::float2 preview = controller_.previewSize();
    const double aspect = preview.y > 0 ? preview.x / preview.y : 1.6;
    panel_->setAspect(aspect);

    std::optional<QSize> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry().size();
    // With this argument the frame is neither restored nor saved.
    keepsFrame_ = !QCoreApplication::arguments().contains(QLatin1String("--panel-test"));
    // Holds back keepAllowedSize() during set-up; the constructor calls it once at the end.
    resizing_ = true;
    window_->resize(initialSize(visible, aspect));
    window_->setMinimumSize(400, std::min(440, visible ? visible->height() : 440));
    window_->setMaximumWidth(820);
    resizing_ = false;

    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    SceneStage::Services services;
    // A note on the stage is the note bar laid over the stage in this window.
    services.openNotes = [](const SceneStage::NotesRequest& request) -> std::unique_ptr<wallpaper::InlineNotes> {
        if (!request.scene || !request.audio || !request.host) return nullptr;
        return std::make_unique<StageNotes>(*request.scene, *request.audio, *request.host, request.frame);
    };
    services.openRing = [](const SceneStageRing::Request& request) -> std::unique_ptr<SceneStageRing> {
        if (!request.host) return nullptr;
        return std::make_unique<StageRing>(request);
    };
    stage_ = new SceneStage(controller_, std::move(services));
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
    // The panel may ask for a preview when the stage is already gone; the pointer is null by then
    // and the request is dropped.
    QPointer<SceneStage> stage(stage_);
    panel_->preview = [stage](const scene::Theme& theme) {
        if (stage) stage->show(theme);
    };

    // What the menu bar's keys do elsewhere.
    auto* quit = new QShortcut(QKeySequence::Quit, window_.get());
    QObject::connect(quit, &QShortcut::activated, window_.get(), [this] {
        if (onQuit) onQuit();
    });
    auto* close = new QShortcut(QKeySequence::Close, window_.get());
    QObject::connect(close, &QShortcut::activated, window_.get(), [this] { window_->close(); });
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window_.get());
    QObject::connect(settingsKey, &QShortcut::activated, window_.get(), [this] { showSettings(); });
    auto* notesKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window_.get());
    QObject::connect(notesKey, &QShortcut::activated, window_.get(),
                     [this] { panel_->perform(PasturePanel::Action::of(PasturePanel::Action::Kind::notes)); });

    // Centred first; a remembered frame then takes its place, and the resize rule is kept by either.
    centre();
    restoreFrame();
    if (keepAllowedSize()) centre();
    // Forces the native window into being. Before that windowHandle() is null, and there would be
    // nothing to watch for exposure changes.
    window_->winId();
    if (QWindow* native = window_->windowHandle()) native->installEventFilter(window_.get());
}

void MainWindow::centre() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window_->size());
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

// Returns true if it asked for another size. refused_ remembers the size that was found wrong: if
// 700 x 500 is corrected and comes back as 700 x 500, the second call gives in. A different wrong
// size is corrected again, and an allowed one clears the memory. resizing_ stops the resize made
// here from calling back in.
bool MainWindow::keepAllowedSize() {
    if (resizing_) return false;
    std::optional<int> screenHeight;
    if (QScreen* screen = window_->screen()) screenHeight = screen->availableGeometry().height();
    const QSize allowed = allowedSize(window_->size(), screenHeight, static_cast<int>(scene::Theme::offered().size()),
                                      panel_->aspect());
    const QSize given = window_->size();
    if (allowed == given) {
        refused_.reset();
        return false;
    }
    // Asked for the allowed size and given the same one again: a tiling window manager decides the size, and a
    // window that kept its own inside that tile would leave the rest of it black.
    if (refused_ == given) return false;
    refused_ = given;
    resizing_ = true;
    window_->resize(allowed);
    resizing_ = false;
    return true;
}

void MainWindow::restoreFrame() {
    if (!keepsFrame_) return;
    const std::optional<std::string> stored = settings_.d.string(frameKey);
    if (!stored) return;
    int x = 0, y = 0, w = 0, h = 0;
    // Catches whatever follows the fourth number: "10 20 720 890" reads 4 values, "10 20 720 890x"
    // reads 5 and is refused.
    char tail = 0;
    // Four whole numbers and nothing else; anything else is not a frame we wrote.
    if (std::sscanf(stored->c_str(), "%d %d %d %d%c", &x, &y, &w, &h, &tail) != 4 || w < 100 || h < 100 ||
        w > 100000 || h > 100000) {
        return;
    }
    const QRect frame(x, y, w, h);
    // A frame on a screen that is gone would put the window out of reach: keep its size, centre it instead.
    bool onScreen = false;
    // Touching one screen in part is enough, and x or y may be negative.
    for (QScreen* screen : QGuiApplication::screens()) onScreen = onScreen || screen->availableGeometry().intersects(frame);
    resizing_ = true;
    window_->resize(frame.size());
    resizing_ = false;
    if (onScreen) {
        window_->move(frame.topLeft());
    } else {
        centre();
    }
}

void MainWindow::saveFrame() const {
    if (!keepsFrame_) return;
    // pos() and size() are the counterparts of move() and resize() in restoreFrame(); another
    // pairing could shift the window by its title bar each time.
    const QRect frame(window_->pos(), window_->size());
    settings_.d.set(frameKey, std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                  std::to_string(frame.width()) + " " + std::to_string(frame.height()));
}

// Defined here because deleting the window needs the complete Window type.
MainWindow::~MainWindow() = default;

void MainWindow::show() {
    if (window_->isMinimized()) window_->showNormal();
    // Only a fresh opening takes over the wallpaper's scene; showing an open window again keeps
    // the selection. isOpen_ is set before the window is shown, because the show event already
    // asks previewWanted().
    if (!isOpen_) panel_->select(controller_.theme());
    isOpen_ = true;
    panel_->refresh(true);
    window_->show();
    window_->raise();
    window_->activateWindow();
    syncPreview();
}

QWidget& MainWindow::window() const { return *window_; }

bool MainWindow::isVisible() const { return window_->isVisible(); }

// onClosed runs once per opening, while isOpen_ is still true. The sheet's flag is cleared too, so
// the next opening starts without the settings.
void MainWindow::closed() {
    if (isOpen_ && onClosed) onClosed();
    isOpen_ = false;
    panel_->setGreeting(std::nullopt);
    panel_->setRenderedTheme(std::nullopt);
    panel_->setShowingSettings(false);
    suspendPreview();
    stage_->unload();
}

void MainWindow::refresh() {
    // A hidden window can be skipped, since show() refreshes the panel.
    if (isVisible()) panel_->refresh(false);
}

void MainWindow::accessChanged() {
    if (!isVisible()) return;
    stage_->accessChanged();
    panel_->refresh(false);
}

void MainWindow::updateCompanion() {
    if (scene::PastureControls* pasture = stage_->pastureControls()) pasture->setLocalLook(controller_.localLook());
    panel_->refresh(false);
}

void MainWindow::reset() {
    if (!isVisible()) return;
    // Cleared first, since the picture is about to go; onInstall sets it again once the stage has
    // the scene.
    panel_->setRenderedTheme(std::nullopt);
    stage_->unload();
    stage_->show(panel_->selection());
}

void MainWindow::suspendPreview() {
    previewSuspended_ = true;
    stage_->stop();
}

// Every condition has to hold. isForeground and isExposed, when set, replace the questions to the
// platform; without a native window the answer is not exposed.
bool MainWindow::previewWanted() const {
    const bool foreground = isForeground ? isForeground()
                                         : QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool exposed = isExposed ? isExposed() : (window_->windowHandle() && window_->windowHandle()->isExposed());
    return isOpen_ && foreground && window_->isActiveWindow() && window_->isVisible() && !window_->isMinimized() &&
           exposed;
}

void MainWindow::syncPreview() {
    previewSuspended_ = !previewWanted();
    if (previewSuspended_) {
        stage_->stop();
    } else {
        stage_->start();
    }
}

void MainWindow::becameActive() {
    // The login item may have been switched elsewhere while the window was in the background.
    panel_->refresh(true);
    syncPreview();
    if (onFocus) onFocus();
}

bool MainWindow::writeNote() {
    // Notes already open are left as they are, and false tells the caller that none was started.
    if (stage_->notes()) return false;
    stage_->writeNote();
    return true;
}

void MainWindow::showSettings() {
    // A closed window is opened first, as closed() has cleared the panel's flag.
    if (!isOpen_) show();
    panel_->setShowingSettings(true);
}

} // namespace fernlow::app
