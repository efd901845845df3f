#include "App/MainWindow.h"

#include "App/CircleMenu.h"
#include "Scene/Base/Text.h"

#include <QPushButton>

namespace fernlow::app {

using scene::L;

MainWindow::MainWindow(wallpaper::WallpaperController& controller, scene::Settings& settings, CircleMenu& circle)
    : controller_(controller), settings_(settings), circle_(circle) {
    window_ = std::make_unique<PlaceholderWindow>(
        "Fernlow", L("主窗口还没有做好：场景画廊、设置和陪伴面板以后会在这里。",
                     "The main window is not built yet: the scene gallery, the settings and the companion panel "
                     "come here later."));
    window_->setObjectName("main");
    apply_ = window_->addButton(L("显示在桌面上", "Show on the Desktop"), [this] {
        controller_.activateDesktop(std::nullopt);
        refresh();
    });
    window_->addButton(L("退出 Fernlow", "Quit Fernlow"), [this] {
        if (onQuit) onQuit();
    });
    window_->onClosed = [this] {
        if (onClosed) onClosed();
    };
    refresh();
}

MainWindow::~MainWindow() { window_->onClosed = nullptr; }

void MainWindow::show() {
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool MainWindow::isVisible() const { return window_->isVisible(); }

void MainWindow::refresh() { apply_->setVisible(controller_.windowOnly()); }

void MainWindow::accessChanged() {}

void MainWindow::updateCompanion() {}

void MainWindow::suspendPreview() { previewSuspended_ = true; }

void MainWindow::syncPreview() { previewSuspended_ = false; }

} // namespace fernlow::app
