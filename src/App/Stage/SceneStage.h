#pragma once

#include "App/Stage/SceneStageRenderer.h"
#include "App/Stage/SceneStageRing.h"
#include "Platform/Clock.h"
#include "Platform/RunLoop.h"
#include "Render/Bake/BakeSettings.h"
#include "Scene/Live/LiveScene.h"
#include "Wallpaper/Hosting/Screen/FrameClock.h"
#include "Wallpaper/Hosting/Screen/HostEnvironment.h"
#include "Wallpaper/Notes/InlineNotes.h"
#include "Wallpaper/Bake/MeadowBake.h"
#include "Wallpaper/Bake/MeadowBakery.h"
#include "Wallpaper/NoteSounds/NoteAudio.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"
#include "Wallpaper/Hosting/Screen/SceneSource.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::scene {
class PastureControls;
class WallpaperUsage;
} // namespace fernlow::scene

namespace fernlow::wallpaper {
class WallpaperController;
} // namespace fernlow::wallpaper

namespace fernlow::app {

// The live preview of the scene in the main window: its own scene, separate from the desktop's, for the theme
// selected in the gallery. It finds the selected theme's meadow (among the previews it keeps, the desktop's own
// scene of the same size, the plate cache, or a small bake of its own), installs it, and steps and draws the scene
// on its frame clock at the preview quality's rates, with the scene labels kept above it. It takes the pointer on
// its scene and opens the sheep ring and the note bar through their makers.
//
// The frame clock stands for a display link and runs only between start() and stop(), which the main window
// decides. Main thread only.
class SceneStage final : public QWidget {
public:
    // What the note bar is made from; the bar mounts itself in the host.
    struct NotesRequest {
        scene::PastureControls* scene = nullptr;
        wallpaper::NoteAudio* audio = nullptr;
        // The stage's frame in the host.
        QRect frame;
        QWidget* host = nullptr;
    };

    // What the stage stands on besides the controller; everything given outlives it.
    struct Services {
        // The main run loop unless set.
        platform::RunLoop* loop = nullptr;
        // The run loop's clock unless set: media time from uptime(), scene seeds from now().
        const platform::Clock* clock = nullptr;
        // Where meadows come from: the plate cache and the baker on the controller's GPU unless set.
        wallpaper::MeadowBakery* bakery = nullptr;
        // The compositor on the source's GPU unless set; none without a GPU.
        std::function<std::unique_ptr<SceneStageRenderer>(const wallpaper::SceneSource& source)> makeRenderer;
        // makeLiveScene unless set.
        wallpaper::HostEnvironment::SceneMaker makeScene;
        // Whether the program is active and the stage's window is the active one; Qt's answer unless set.
        std::function<bool()> isForeground;
        // The sheep ring; without a maker no ring can show, and a sheep menu the scene opens is closed again.
        std::function<std::unique_ptr<SceneStageRing>(const SceneStageRing::Request& request)> openRing;
        // The note bar; without a maker a note asked for is let go of unopened.
        std::function<std::unique_ptr<wallpaper::InlineNotes>(const NotesRequest& request)> openNotes;
        // WallpaperUsage::shared() unless set.
        scene::WallpaperUsage* usage = nullptr;
    };

    // The longest side of the preview meadow's bake, in pixels, and its passes.
    static constexpr int bakeSide = 1280;
    static constexpr int bakePasses = 5;
    // The longest side of the drawn picture; on a software rasteriser the stage draws at most softwareSide.
    static constexpr int drawSide = 1280;
    static constexpr int softwareSide = 640;
    // A software rasteriser spends about 0.13 s on a frame whatever its size, so there the stage runs at most this
    // often and leaves the main thread time for the window.
    static constexpr int softwareFPS = 12;
    // Seconds between two bake passes, so that live frames get the GPU in between.
    static constexpr double passGap = 0.006;
    // How long input keeps the active frame rate.
    static constexpr double busySeconds = 2;

    SceneStage(wallpaper::WallpaperController& controller, Services services, QWidget* parent = nullptr);
    explicit SceneStage(wallpaper::WallpaperController& controller, QWidget* parent = nullptr)
        : SceneStage(controller, Services(), parent) {}
    ~SceneStage() override;
    SceneStage(const SceneStage&) = delete;
    SceneStage& operator=(const SceneStage&) = delete;

    // Selects a theme; the stage prepares it now when it runs, else when it starts.
    void show(const scene::Theme& theme);
    using QWidget::show;
    void start();
    void stop();
    // Forgets everything prepared: the scene, the previews, the renderer and the selection.
    void unload();
    // The account's access changed: a stage that is not preparing draws again.
    void accessChanged();

    // The preview bake of a theme at a size: the longest side bakeSide pixels, bakePasses passes, a gallery bake.
    static render::BakeSettings previewSettings(scene::float2 size);
    // The meadow of a theme from the plate cache, else baked to the end, on the calling thread, which must have
    // the GPU's context current; none when the bake fails or `cancelled` answers true between passes.
    static std::optional<render::Meadow> loadPreview(const std::shared_ptr<const render::GPU>& gpu,
                                                     const render::BakeSettings& settings, const scene::Theme& theme,
                                                     const std::function<bool()>& cancelled = {});

    // Asks for a handwritten note; it opens once the stage shows the selected scene and no visit is at the glass.
    void writeNote();
    // Opens the note bar when one is asked for and everything is ready; run on every frame.
    void presentNotesIfReady();
    // Keeps the ring in step with the scene's sheep menu; run on every frame.
    void syncRing(bool held);
    void closeRing();
    // Drops the ring at once, with the gesture and the scene's menu.
    void dropRing();
    void choose(const scene::SheepChoice& choice);
    // Where the ring may lie in a widget of that size, from the ring insets.
    QRectF ringSafe(QSizeF host) const;
    // The scene point of a point of the stage; none without a source or while the stage has no area.
    std::optional<scene::float2> scenePoint(QPointF local) const;

    // What the main window reads and sets.
    const std::optional<wallpaper::SceneSource>& source() const { return source_; }
    const std::optional<scene::Theme>& theme() const { return theme_; }
    wallpaper::InlineNotes* notes() const { return notes_.get(); }
    bool pendingWrite() const { return pendingWrite_; }
    void setPendingWrite(bool pending) { pendingWrite_ = pending; }
    bool hasLink() const { return link_ != nullptr; }
    // Top, left, bottom and right in QMargins' order: left, top, right, bottom.
    QMargins ringInsets = QMargins(6, 34, 6, 6);

    std::function<void(bool)> onWriting;
    std::function<void(bool)> onPending;
    std::function<void()> onFailure;
    std::function<void(const scene::Theme&, double aspect)> onInstall;

    // The state, for the window and its tests.
    scene::LiveScene* scene() const { return sim_.get(); }
    // The pasture scene's own controls, or none while another kind of scene shows.
    scene::PastureControls* pastureControls() const;
    bool isPreparing() const { return previewWork_ != nullptr; }
    bool revealed() const { return revealed_; }
    bool linkPaused() const { return link_ && link_->isPaused(); }
    int appliedFPS() const { return appliedFPS_; }
    QSize drawableSize() const { return drawable_; }
    const QImage& picture() const { return picture_; }
    std::size_t previewCount() const { return previews_.size(); }
    SceneStageRing* ring() const { return ring_.get(); }
    bool pressed() const { return pressed_; }
    wallpaper::SceneLabelLayer& labels() const { return *labels_; }
    wallpaper::NoteAudio& noteAudio() { return noteAudio_; }

    // One frame at media time now; the frame clock calls it.
    void tick(double now);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A preview being prepared: the cache is looked in first, then the meadow is baked pass by pass.
    struct PreviewWork {
        scene::Theme theme;
        scene::float2 size;
        render::BakeSettings settings;
        std::shared_ptr<wallpaper::MeadowBake> bake;
        bool looked = false;
    };

    void prepareSelection();
    void install(const wallpaper::SceneSource& source);
    void runPreview(const std::shared_ptr<PreviewWork>& work);
    void finishPreview(const std::shared_ptr<PreviewWork>& work, std::optional<render::Meadow> meadow);
    void cancelPreview();
    void fitDrawable();
    void syncLabels(scene::float2 size);
    void closeNotes();
    void notesClosed();
    double mediaNow() const;
    void busy() { activeUntil_ = mediaNow() + busySeconds; }
    bool foreground() const;
    std::optional<QPointF> hostPoint(QPointF local) const;
    QRectF hostRect() const;

    // The pointer.
    void moved(QPointF local);
    void exited();
    void pressedAt(QPointF local);
    void draggedTo(QPointF local);
    void releasedAt(QPointF local);
    void setCursorFor(const std::optional<scene::HitTarget>& hovered);

    wallpaper::WallpaperController& controller_;
    Services services_;
    platform::RunLoop& loop_;
    const platform::Clock& clock_;
    std::unique_ptr<wallpaper::MeadowBakery> ownBakery_;
    wallpaper::MeadowBakery* bakery_ = nullptr;

    wallpaper::NoteAudio noteAudio_;
    std::unique_ptr<wallpaper::InlineNotes> notes_;
    bool pendingWrite_ = false;
    std::optional<scene::Theme> theme_;
    std::optional<wallpaper::SceneSource> source_;
    std::map<std::string, wallpaper::SceneSource> previews_;
    std::shared_ptr<PreviewWork> previewWork_;
    std::unique_ptr<scene::LiveScene> sim_;
    std::int64_t circleSeen_ = -1;
    std::unique_ptr<SceneStageRenderer> renderer_;
    std::unique_ptr<wallpaper::FrameClock> link_;
    double lastStep_ = 0;
    double activeUntil_ = 0;
    int appliedFPS_ = 0;
    bool revealed_ = false;
    bool software_ = false;
    std::unique_ptr<SceneStageRing> ring_;
    bool ringHeld_ = false;
    std::optional<scene::SheepChoice> ringTap_;
    bool pressed_ = false;
    QPointF pressOrigin_;
    QPointer<wallpaper::SceneLabelLayer> labels_;
    QSize drawable_;
    QImage picture_;
    // Work handed to the run loop holds the stage through this and does nothing once it is gone.
    std::shared_ptr<SceneStage*> self_ = std::make_shared<SceneStage*>(this);
};

} // namespace fernlow::app
