#pragma once

#include "App/Widgets/FernlowWordmark.h"
#include "App/PanelModel/PasturePanel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace fernlow::app {

class DesktopSettings;
class SceneStrip;
class StageArea;

// The whole content of the main window: the stage (or the poster of the chosen scene) on top, the strip of offered
// scenes under it and a button that resumes a paused wallpaper; over it float the word mark and a small toolbar
// (Sheep Notes, Settings); the settings open as a sheet. Everything it shows comes from the panel model.
class MeadowGallery final : public QWidget {
public:
    // The stage may be null: then the poster stands in for it.
    MeadowGallery(PasturePanel& panel, QWidget* stage, QWidget* parent = nullptr);
    ~MeadowGallery() override;

    // For the window's tests.
    StageArea& stageArea() const { return *stageArea_; }
    SceneStrip& strip() const { return *strip_; }
    QPushButton& resumeButton() const { return *resume_; }
    QToolButton& notesButton() const { return *notes_; }
    QToolButton& settingsButton() const { return *settingsButton_; }
    DesktopSettings* settingsSheet() const { return settings_.get(); }
    FernlowWordmark& wordmark() const { return *wordmark_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void update();
    void placeOverlays();
    void paintBackground();
    void syncSettingsSheet();
    void orderTabStops();

    PasturePanel& panel_;
    QScrollArea* scroll_;
    StageArea* stageArea_;
    SceneStrip* strip_;
    QPushButton* resume_;
    FernlowWordmark* wordmark_;
    QWidget* toolbar_;
    QToolButton* notes_;
    QToolButton* settingsButton_;
    std::unique_ptr<DesktopSettings> settings_;
    bool destroying_ = false;
};

// The stage and what lies over it: the poster while the live scene is not the selected one, the bottom shade, the
// scene's title with the apply button or the wallpaper's state, and the greeting.
class StageArea final : public QWidget {
public:
    // How long a greeting shows.
    static constexpr double greetingSeconds = 2.6;

    StageArea(PasturePanel& panel, QWidget* stage, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    void update();
    bool posterShown() const;
    QPushButton& applyButton() const { return *apply_; }
    QLabel& status() const { return *status_; }
    QLabel& title() const { return *title_; }
    QLabel& greeting() const { return *greeting_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    PasturePanel& panel_;
    QWidget* stage_;
    QWidget* shade_;
    QLabel* title_;
    QPushButton* apply_;
    QLabel* status_;
    QLabel* greeting_;
    // The greeting whose timer runs: a new text keeps the first one's timer.
    bool greetingTimer_ = false;
};

// The row of offered scenes, one tile each; a click selects and previews the scene.
class SceneStrip final : public QWidget {
public:
    SceneStrip(PasturePanel& panel, QWidget* parent);

    void setCompact(bool compact);
    bool compact() const { return compact_; }
    void update();
    // The tile of each offered scene, in order.
    const std::vector<QWidget*>& tiles() const { return tiles_; }

private:
    PasturePanel& panel_;
    std::vector<QWidget*> tiles_;
    bool compact_ = false;
};

} // namespace fernlow::app
