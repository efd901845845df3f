#pragma once

#include "App/Stage/SceneStageRenderer.h"
#include "Platform/RunLoop.h"
#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/Meadow.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Wallpaper/Bake/MeadowBake.h"
#include "Wallpaper/Bake/MeadowBakery.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fernlow::scene {
class Simulation;
struct Cloud;
}

namespace fernlow::app {

class WelcomeFlow;

// The small live meadow of the welcome pages and the nuzzle preview: it steps one demo scene of the flow on its own
// frame clock (a run-loop timer at 30 or 60 frames a second), draws it, turns pointer events into the scene's
// pointer calls, shows the guide hint over the cloud to pull, shows name tags over the demo friends' sheep and fades
// between weathers. It draws only while the window is active (one frame more when it is not), and under reduced
// motion only while something moves. Which scene it shows is chosen once, when it is made: the friends meadow on
// the friends page, else the other one. Main thread only.
//
// It shows the meadow as the desktop does, composed over the baked layers of its theme at its own size. Those are
// the ready-made sets shipped with the program (WelcomePlates), else found in the plate cache or baked once, pass by
// pass in the background. While such a bake runs the frame clock is paused: the scene is neither stepped nor drawn,
// so that nothing happens in the meadow that the user could not see. Only where no GPU meadow can be had at all (no
// GPU, or one that refused the bake) does the painted meadow stand in.
class WelcomeMeadow : public QWidget {
public:
    struct Services {
        // The plate cache and the baker on the flow's GPU unless set; none without a GPU.
        wallpaper::MeadowBakery* bakery = nullptr;
        // The compositor on the flow's GPU unless set.
        std::function<std::unique_ptr<SceneStageRenderer>()> makeRenderer;
        // The ready-made plate set of a theme from the program's resources, on the flow's GPU unless set; none when
        // the program carries none that this GPU's composition can use.
        std::function<std::optional<render::Meadow>(const scene::Theme&)> bundled;
    };

    // The drawable's fixed size, twice the scene's points.
    static constexpr int drawableWidth = 1120;
    static constexpr int drawableHeight = 772;
    // The passes of the welcome meadow's bake; fewer in tests.
    static inline int bakePasses = 64;
    static render::BakeSettings bakeSettings();
    // Whether a ready-made set can be shown: it has its live blades, or it is a plate that holds the near grass.
    static bool usableBundled(const render::Meadow& meadow);

    WelcomeMeadow(WelcomeFlow& flow, QWidget* parent = nullptr);
    WelcomeMeadow(WelcomeFlow& flow, Services services, QWidget* parent = nullptr);
    ~WelcomeMeadow() override;

    // Takes the flow's state: its weather, whether it is on its first page, whether its window is active, and the
    // reduce-motion setting. The embedding view calls it whenever any of them may have changed.
    void updateFlow(bool snow, bool intro, bool active, bool reduce);
    // The press of the assistive technologies: a nuzzle with May in the friends demo, else the middle cloud's
    // piece dropped onto the grass. False when nothing could be done.
    bool accessibilityPress();

    scene::Simulation& scene() const { return sim_; }
    // The frame clock exists (it may be paused).
    bool running() const { return display_; }
    bool paused() const { return paused_; }
    int fps() const { return fps_; }
    bool hasPresented() const { return hasPresented_; }
    bool hintShown() const { return hintShown_; }
    QPointF hintCenter() const { return hintCenter_; }
    bool fading() const { return !fadeFrom_.isNull(); }
    QLabel* nameTag(const std::string& member) const;
    // The last frame was composed over baked layers (not painted).
    bool composited() const { return !composed_.isNull(); }
    // A bake of the layers of some theme is under way.
    bool baking() const { return pending_ != nullptr; }

    // One frame at a monotonic time stamp in seconds; the frame clock calls it.
    void tick(double timestamp);
    // The scene point under a widget point.
    static scene::float2 scenePoint(QPointF position, QSizeF size, scene::float2 sceneSize);
    // The scene point of a release: a click on a cloud (released within 8 points of the press) drops its piece as
    // if it had been pulled down to y = 273.
    static scene::float2 releasePoint(std::optional<scene::float2> pressedCloud, scene::float2 at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Tag;

    void start();
    void stop();
    void unpause();
    void setRate(int fps);
    bool chooseRate(bool busy);
    void placeTags(double dt);
    void placeHint();
    const scene::Cloud* middleCloud() const;
    void clickLabel(const std::string& member);
    void pointerCursor();
    scene::float2 point(QPointF position) const;
    QImage grabFrame() const;
    // The baked layers of a theme when they are ready; otherwise starts finding or baking them and gives none.
    const render::Meadow* meadowFor(const scene::Theme& theme);
    // Whether the frames are composed over GPU layers: false where the painted meadow stands in.
    bool composes(const scene::Theme& theme) const;
    void runBake();
    void compose();

    WelcomeFlow& flow_;
    scene::Simulation& sim_;
    std::map<std::string, Tag*> nameTags_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    bool display_ = false;
    bool paused_ = false;
    bool inWindow_ = false;
    double last_ = 0;
    bool active_ = false;
    bool hasPresented_ = false;
    bool reduce_ = false;
    bool intro_ = true;
    std::optional<scene::float2> pressedCloud_;
    int fps_ = 0;
    bool needsFrame_ = true;
    int lastBornID_ = -1;
    bool transition_ = false;
    int rehearsal_ = 0;
    bool hintShown_ = false;
    QPointF hintCenter_;
    QImage hint_;
    QImage fadeFrom_;
    double fadeStart_ = 0;
    double fadeOpacity_ = 0;

    Services services_;
    std::unique_ptr<wallpaper::MeadowBakery> ownBakery_;
    wallpaper::MeadowBakery* bakery_ = nullptr;
    std::unique_ptr<SceneStageRenderer> renderer_;
    std::map<std::string, render::Meadow> meadows_;
    std::shared_ptr<wallpaper::MeadowBake> pending_;
    // Themes whose bake the GPU refused: the painted meadow stays for them.
    std::set<std::string> failed_;
    QImage composed_;
    std::shared_ptr<WelcomeMeadow*> ticket_ = std::make_shared<WelcomeMeadow*>(this);
};

} // namespace fernlow::app
