#pragma once

#include "App/MainWindow/MeadowGallery.h"
#include "App/PanelModel/PasturePanel.h"
#include "App/Stage/SceneStage.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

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
    // The size the window takes for a size the user drags it to: 400 to 820 wide, and at least as high as the
    // preview at that width and the gallery strip of `offered` scenes under it need, but never higher than the
    // screen's visible height (`screenHeight`, none off every screen).
    static QSize allowedSize(QSize proposed, std::optional<int> screenHeight, int offered, double aspect);
    // The user-defaults key under which the window's last frame is kept ("x y width height").
    static constexpr const char* frameKey = "Fernlow.Gallery";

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
    // What the window does on becoming the active one: the panel reads the login item again, the preview follows
    // and `onFocus` runs.
    void becameActive();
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
    // Whether any of the window is seen, not covered whole by other windows; Qt's answer unless set (tests).
    std::function<bool()> isExposed;

    QWidget& window() const;
    PasturePanel& panel() const { return *panel_; }
    MeadowGallery& gallery() const { return *gallery_; }

    // Run each time the window becomes the active one, after the panel and the preview have caught up.
    std::function<void()> onFocus;
    // Called when the user closes an open window; closing only hides it.
    std::function<void()> onClosed;
    std::function<void()> onQuit;

private:
    class Window;
    void closed();
    bool previewWanted() const;
    // Applies the resize rule to the window's size; true when it had to change it.
    bool keepAllowedSize();
    void centre();
    void restoreFrame();
    void saveFrame() const;

    wallpaper::WallpaperController& controller_;
    scene::Settings& settings_;
    // "--panel-test": the frame is neither restored nor remembered.
    bool keepsFrame_ = true;
    bool resizing_ = false;
    // The size last put back to the resize rule; given again at once, it is the window manager's (a tiling one
    // gives its tile whatever the window asks), and the window fills it.
    std::optional<QSize> refused_;
    std::unique_ptr<PasturePanel> panel_;
    std::unique_ptr<Window> window_;
    SceneStage* stage_ = nullptr;
    MeadowGallery* gallery_ = nullptr;
    bool isOpen_ = false;
    bool previewSuspended_ = false;
};

} // namespace fernlow::app
