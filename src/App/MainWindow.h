#pragma once

#include "App/PlaceholderWindow.h"
#include "Scene/Settings.h"
#include "Wallpaper/WallpaperController.h"

#include <functional>
#include <memory>

class QPushButton;

namespace fernlow::app {

class CircleMenu;

// The program's main window. The gallery, the settings, the companion panel and the live preview stage are not
// built yet: it says so, and offers what the user needs until then: putting the meadow on the desktop while it
// shows only in windows, and quitting, which a desktop without a tray offers nowhere else.
class MainWindow {
public:
    MainWindow(wallpaper::WallpaperController& controller, scene::Settings& settings, CircleMenu& circle);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and brings it forward.
    void show();
    bool isVisible() const;
    // Re-reads the controller's state.
    void refresh();
    void accessChanged();
    void updateCompanion();
    // The preview stops while the program is in the background and runs again when it comes forward.
    void suspendPreview();
    void syncPreview();
    bool previewSuspended() const { return previewSuspended_; }
    // Opens the settings pane; the window has none yet, so it stays as it is.
    void showSettings() {}
    // Starts a note on the window's stage; the window has no stage yet, so none starts.
    bool writeNote() { return false; }

    QWidget& window() const { return *window_; }

    // Called when the user closes the window; closing only hides it.
    std::function<void()> onClosed;
    std::function<void()> onQuit;

private:
    wallpaper::WallpaperController& controller_;
    scene::Settings& settings_;
    CircleMenu& circle_;
    std::unique_ptr<PlaceholderWindow> window_;
    QPushButton* apply_ = nullptr;
    bool previewSuspended_ = false;
};

} // namespace fernlow::app
