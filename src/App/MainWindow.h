#pragma once

#include "App/MeadowGallery.h"
#include "App/PasturePanel.h"
#include "App/SceneStage.h"
#include "Scene/Settings.h"
#include "Wallpaper/WallpaperController.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fernlow::app {

class CircleMenu;

// The program's main window: the gallery of scenes with the settings, over the panel model. Closing it only hides
// it; the program keeps running. Main thread only.
class MainWindow {
public:
    MainWindow(wallpaper::WallpaperController& controller, scene::Settings& settings, CircleMenu& circle);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window's first size on a screen of that visible size (none without a screen), for a preview aspect.
    static QSize initialSize(std::optional<QSize> visible, double aspect);

    // Shows the window and brings it forward; a first show (or the first after a close) selects the applied scene.
    void show();
    bool isVisible() const;
    bool isOpen() const { return isOpen_; }
    // Makes the panel recompute while the window shows.
    void refresh();
    void accessChanged();
    void updateCompanion();
    // A fresh preview after the flocks were reset, while the window shows.
    void reset();
    // The preview stops while the program is in the background and runs again when it comes forward.
    void suspendPreview();
    void syncPreview();
    bool previewSuspended() const { return previewSuspended_; }
    // Opens the settings sheet.
    void showSettings();
    // Asks the stage for a handwritten note, which opens as soon as the stage is ready; false while one is open.
    bool writeNote();
    // The scene the stage has prepared, which the desktop can take over.
    std::optional<wallpaper::SceneSource> preparedScene() const { return stage_->source(); }
    SceneStage& stage() const { return *stage_; }
    // Whether the program is the active one; Qt's answer unless set (tests).
    std::function<bool()> isForeground;

    QWidget& window() const;
    PasturePanel& panel() const { return *panel_; }
    MeadowGallery& gallery() const { return *gallery_; }

    // Called when the user closes an open window; closing only hides it.
    std::function<void()> onClosed;
    std::function<void()> onQuit;

private:
    class Window;
    void closed();
    bool previewWanted() const;

    wallpaper::WallpaperController& controller_;
    std::unique_ptr<PasturePanel> panel_;
    std::unique_ptr<Window> window_;
    SceneStage* stage_ = nullptr;
    MeadowGallery* gallery_ = nullptr;
    bool isOpen_ = false;
    bool previewSuspended_ = false;
};

} // namespace fernlow::app
