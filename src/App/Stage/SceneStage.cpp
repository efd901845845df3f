// The stage's selection, preparation, install, frames and labels; its pointer, ring and notes are in
// SceneStagePointer.cpp.

// The renderer's headers first: the Qt headers define words they use as names.
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"

#include "App/Stage/SceneStage.h"
#include "App/Stage/SceneStageGpuRenderer.h"

#include "Platform/Log.h"
#include "SceneBase/Quality.h"
#include "Scene/Factory/SceneFactory.h"
#include "Scene/Factory/SceneFeed.h"
#include "Scene/Pasture/PastureControls.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

namespace {

platform::RunLoop& mainLoop(const SceneStage::Services& services) {
    return services.loop ? *services.loop : platform::RunLoop::main();
}

// install() sets this on the scene and tick() sets it again on each drawn frame, so a change of
// the controller's mode reaches a scene that is already running.
scene::VisitSurface surfaceFor(const wallpaper::WallpaperController& controller) {
    return controller.windowOnly() ? scene::VisitSurface::gallery : scene::VisitSurface::none;
}

} // namespace

SceneStage::SceneStage(wallpaper::WallpaperController& controller, Services services, QWidget* parent)
    : QWidget(parent), controller_(controller), services_(std::move(services)), loop_(mainLoop(services_)),
      clock_(services_.clock ? *services_.clock : loop_.clock()) {
    setObjectName("stage");
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    bakery_ = services_.bakery;
    // With neither a given bakery nor a GPU, bakery_ stays null, and show() and prepareSelection()
    // answer that with onFailure.
    if (!bakery_ && controller_.gpu()) {
        ownBakery_ = std::make_unique<wallpaper::GpuMeadowBakery>(controller_.gpu(), loop_);
        bakery_ = ownBakery_.get();
    }
    if (!services_.makeRenderer) {
        services_.makeRenderer = [](const wallpaper::SceneSource& source) -> std::unique_ptr<SceneStageRenderer> {
            if (!source.gpu) return nullptr;
            return std::make_unique<SceneStageGpuRenderer>(source.gpu);
        };
    }
    if (!services_.makeScene) {
        // The preview's pasture tells the hub what the user does there, as the desktop's scenes do.
        services_.makeScene = [reports = controller_.sceneReports()](scene::float2 size, const scene::Theme& theme,
                                                                     std::uint64_t seed) {
            return scene::makeLiveScene(size, theme, seed, reports);
        };
    }
    // Made without a parent, because it belongs beside the stage and not inside it; syncLabels()
    // puts it into the stage's parent.
    labels_ = new wallpaper::SceneLabelLayer();
}

SceneStage::~SceneStage() {
    // Goes first, so that work still waiting on the run loop can no longer lock the stage while it
    // is being taken apart.
    self_.reset();
    cancelPreview();
    if (ring_) ring_->remove();
    if (notes_) {
        // Closing would otherwise call back into a stage that is half destroyed.
        notes_->onClose = nullptr;
        notes_->close(false, true);
    }
    // The label layer lives beside the stage in its parent, or nowhere.
    if (labels_ && !labels_->parent()) delete labels_.data();
}

scene::PastureControls* SceneStage::pastureControls() const { return sim_ ? sim_->pasture() : nullptr; }

double SceneStage::mediaNow() const { return clock_.uptime(); }

bool SceneStage::foreground() const {
    if (services_.isForeground) return services_.isForeground();
    return QGuiApplication::applicationState() == Qt::ApplicationActive && window() && window()->isActiveWindow();
}

// ---- selecting and preparing

void SceneStage::show(const scene::Theme& theme) {
    // Choosing the same theme again changes nothing while it is being prepared or is installed.
    // After a failed preparation neither holds, so choosing it again makes a new attempt.
    if (theme_ && *theme_ == theme) {
        if (previewWork_) return;
        if (source_ && source_->theme == theme) return;
    }
    pendingWrite_ = false;
    closeNotes();
    noteAudio_.stop();
    dropRing();
    pressed_ = false;
    cancelPreview();
    // From here theme_ may differ from the installed source's theme, and the repaint then leaves
    // the old picture out.
    theme_ = theme;
    QWidget::update();
    if (link_) {
        prepareSelection();
    } else if (!bakery_) {
        // Without a GPU no preview will ever come: the selection is not left waiting for one.
        if (onFailure) onFailure();
    } else if (onPending) {
        onPending(true);
    }
}

render::BakeSettings SceneStage::previewSettings(scene::float2 size) {
    // The longer side becomes 1280 whichever way the scene lies, and a small scene is scaled up:
    // 1920 x 1200 gives 1280 x 800, and 800 x 600 gives 1280 x 960.
    const float f = static_cast<float>(bakeSide) / std::max(size.x, size.y);
    render::BakeSettings settings;
    settings.width = std::max(1, static_cast<int>(std::lround(size.x * f)));
    settings.height = std::max(1, static_cast<int>(std::lround(size.y * f)));
    settings.passes = bakePasses;
    settings.gallery = true;
    return settings;
}

void SceneStage::prepareSelection() {
    if (!theme_ || !link_ || previewWork_) return;
    link_->resume();
    const scene::float2 size = controller_.previewSize();
    // The kept previews are looked up by theme id alone, so they must all be of one size; a new
    // preview size empties them.
    if (!source_ || source_->size != size) previews_.clear();
    // The theme is still installed, as after stop() and start(), or when the user goes back to it
    // before another one was ready. If its first frame is yet to come, tick() ends the pending
    // state instead.
    if (source_ && source_->theme == *theme_ && source_->size == size) {
        if (revealed_ && onPending) onPending(false);
        return;
    }
    if (auto kept = previews_.find(theme_->id); kept != previews_.end()) {
        if (onPending) onPending(false);
        install(kept->second);
        return;
    }
    // The desktop's meadow will do only if both theme and size match; it is installed but not
    // added to previews_.
    if (std::optional<wallpaper::SceneSource> desktop = controller_.previewSource();
        desktop && desktop->theme == *theme_ && desktop->size == size) {
        if (onPending) onPending(false);
        install(*desktop);
        return;
    }
    if (onPending) onPending(true);
    if (!bakery_) {
        // Without a GPU there is no meadow to show.
        if (onFailure) onFailure();
        return;
    }
    auto work = std::make_shared<PreviewWork>(PreviewWork{*theme_, size, previewSettings(size), nullptr, false});
    previewWork_ = work;
    // The stage steps and draws nothing during the preparation; install() resumes the clock.
    link_->pause();
    std::weak_ptr<SceneStage*> weak = self_;
    // previewWork_ is the lasting owner of the work, so dropping it there is enough to make calls
    // that are still queued do nothing.
    std::weak_ptr<PreviewWork> weakWork = work;
    loop_.post([weak, weakWork] {
        auto self = weak.lock();
        auto work = weakWork.lock();
        if (self && work) (*self)->runPreview(work);
    });
}

void SceneStage::runPreview(const std::shared_ptr<PreviewWork>& work) {
    // A preparation that was cancelled or replaced is no longer the stage's, and goes no further.
    if (previewWork_ != work) return;
    // This method runs again after each pass; the cache lookup and the start of the bake belong to
    // the first run alone.
    if (!work->looked) {
        work->looked = true;
        if (std::optional<render::Meadow> cached = bakery_->cached(work->settings, work->theme)) {
            finishPreview(work, std::move(cached));
            return;
        }
        work->bake = bakery_->start(work->settings, work->theme);
    }
    if (work->bake->isComplete()) {
        render::Meadow meadow = work->bake->meadow();
        work->bake->store();
        finishPreview(work, meadow);
        return;
    }
    std::weak_ptr<SceneStage*> weak = self_;
    std::weak_ptr<PreviewWork> weakWork = work;
    // Taken as a pointer of its own because the pass may end after the stage is gone, while the
    // loop outlives the stage.
    platform::RunLoop* loop = &loop_;
    const bool encoded = work->bake->encodePass([weak, weakWork, loop] {
        loop->after(passGap, [weak, weakWork] {
            auto self = weak.lock();
            auto work = weakWork.lock();
            if (self && work) (*self)->runPreview(work);
        });
    });
    // Ending the work here clears previewWork_; left set, it would make prepareSelection() return
    // at once and the theme could not be tried again.
    if (!encoded) {
        platform::logWarning("stage", "The preview of " + work->theme.id + " could not be baked: the GPU took no pass");
        finishPreview(work, std::nullopt);
    }
}

void SceneStage::finishPreview(const std::shared_ptr<PreviewWork>& work, std::optional<render::Meadow> meadow) {
    if (previewWork_ != work || !link_) return;
    // Cleared before the callbacks, so that a handler of onFailure can already select again. The
    // work itself lives on through the caller's pointer.
    previewWork_.reset();
    if (!meadow) {
        if (onFailure) onFailure();
        return;
    }
    wallpaper::SceneSource source{controller_.gpu(), work->theme, *meadow, work->size};
    previews_.insert_or_assign(work->theme.id, source);
    install(source);
}

void SceneStage::cancelPreview() { previewWork_.reset(); }

std::optional<render::Meadow> SceneStage::loadPreview(const std::shared_ptr<const render::GPU>& gpu,
                                                      const render::BakeSettings& settings, const scene::Theme& theme,
                                                      const std::function<bool()>& cancelled) {
    auto isCancelled = [&] { return cancelled && cancelled(); };
    // A cached meadow is returned without asking `cancelled`, which matters only once there is
    // baking to do.
    if (std::optional<render::Meadow> hit = render::PlateCache::load(*gpu, settings, theme)) return hit;
    if (isCancelled()) return std::nullopt;
    render::Baker baker(gpu, settings, theme);
    while (true) {
        if (baker.isComplete()) {
            // A bake cancelled after its last pass is given up too, and is not stored.
            if (isCancelled()) return std::nullopt;
            render::Meadow meadow = baker.meadow();
            render::PlateCache::store(baker);
            return meadow;
        }
        if (isCancelled()) return std::nullopt;
        // One pass at a time, waiting for each, so that `cancelled` is asked between passes. A
        // missing buffer or one that did not complete ends the bake without a meadow.
        std::shared_ptr<render::CommandBuffer> buffer = baker.encode(1);
        if (!buffer) return std::nullopt;
        buffer->waitUntilCompleted();
        if (buffer->status() != render::CommandBuffer::Status::completed) return std::nullopt;
    }
}

void SceneStage::install(const wallpaper::SceneSource& source) {
    source_ = source;
    // The new scene stays unseen until tick() has drawn it once; onInstall is called then, not
    // here.
    revealed_ = false;
    if (link_) link_->resume();
    // The renderer is made from the first source and kept for later ones until unload().
    if (!renderer_) renderer_ = services_.makeRenderer(source);
    software_ = source.gpu && SceneStageGpuRenderer::isSoftware(*source.gpu);
    scene::PastureControls* pasture = pastureControls();
    if (pasture && pasture->size() == source.size && source.theme.usesOriginLens() &&
        pasture->theme().usesOriginLens()) {
        // Between two themes of the same lens the scene keeps its sheep and only changes its look.
        pasture->changeWeather(source.theme);
    } else {
        // The time in whole milliseconds, so scenes made at different moments get different seeds:
        // 12.3456 s gives 12345.
        const auto seed = static_cast<std::uint64_t>(std::floor(clock_.now() * 1000));
        sim_ = services_.makeScene(source.size, source.theme, seed);
        pasture = pastureControls();
        if (pasture) pasture->setLocalLook(controller_.localLook());
    }
    if (pasture) {
        pasture->setHoldOpensMenu(true);
        pasture->setVisitSurface(surfaceFor(controller_));
    }
    // Both go back to their starting values, so the first step does not count the time since the
    // previous scene's last frame.
    circleSeen_ = -1;
    lastStep_ = 0;
    fitDrawable();
}

// ---- running

void SceneStage::start() {
    if (link_) return;
    std::weak_ptr<SceneStage*> weak = self_;
    link_ = std::make_unique<wallpaper::FrameClock>(loop_, clock_, [weak](double now) {
        if (auto self = weak.lock()) (*self)->tick(now);
    });
    // No rate equals 0, so the first tick passes its rate on to the new clock.
    appliedFPS_ = 0;
    lastStep_ = 0;
    prepareSelection();
}

// The scene, its source and the kept previews stay, so a later start() can go on with them without
// baking. unload() is what lets them go.
void SceneStage::stop() {
    if (notes_) notes_->suspend();
    noteAudio_.stop();
    cancelPreview();
    if (link_) link_->invalidate();
    link_.reset();
    pressed_ = false;
    dropRing();
    if (sim_) sim_->pointerMoved(std::nullopt);
}

void SceneStage::unload() {
    // The ring and, further down, the note bar go before the scene is released, since both work on
    // it.
    dropRing();
    theme_.reset();
    previews_.clear();
    cancelPreview();
    source_.reset();
    pendingWrite_ = false;
    closeNotes();
    noteAudio_.stop();
    sim_.reset();
    renderer_.reset();
    if (labels_) {
        labels_->show(std::vector<wallpaper::SceneLabelLayer::Label>{}, 1);
        labels_->setParent(nullptr);
    }
    revealed_ = false;
    picture_ = QImage();
    QWidget::update();
}

void SceneStage::accessChanged() {
    // During a preparation the clock stays paused, and install() resumes it.
    if (!previewWork_ && link_) link_->resume();
}

void SceneStage::closeNotes() {
    if (!notes_) return;
    // The bar's own close callback tells the window; the bar is let go of once its close has returned.
    std::unique_ptr<wallpaper::InlineNotes> bar = std::move(notes_);
    bar->close(false, true);
}

void SceneStage::notesClosed() {
    // closeNotes() empties notes_ before it closes the bar, so there is nothing to let go of here
    // when the close began there.
    if (notes_) {
        // The bar is still inside its own close: it is let go of on a later turn.
        std::shared_ptr<wallpaper::InlineNotes> bar = std::move(notes_);
        loop_.post([bar] {});
    }
    if (labels_) labels_->setVisible(!labels_->last().empty());
    if (onWriting) onWriting(false);
    setFocus(Qt::OtherFocusReason);
    busy();
}

// ---- drawable size

void SceneStage::fitDrawable() {
    if (width() <= 0 || height() <= 0) return;
    const int side = software_ ? softwareSide : drawSide;
    // Until the window has a native handle its real scale is unknown, and 2 stands in.
    const double backing = window() && window()->windowHandle() ? devicePixelRatioF() : 2.0;
    // The picture has at most the screen's own pixels and at most the side limit. A 900 x 600
    // stage at scale 2 gets min(1.42, 2), so 1280 x 853; on a software rasteriser it gets 640 x
    // 427.
    const double s = std::min(static_cast<double>(side) / std::max(width(), height()), backing);
    drawable_ = QSize(static_cast<int>(std::lround(width() * s)), static_cast<int>(std::lround(height() * s)));
}

void SceneStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (ring_) closeRing();
    fitDrawable();
}

void SceneStage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Moving to a screen of another scale changes how many pixels the picture needs.
    if (event->type() == QEvent::ScreenChangeInternal) fitDrawable();
}

// ---- a frame

void SceneStage::tick(double now) {
    if (!link_ || !foreground()) return;
    // While another theme is selected the old scene stands still, matching paintEvent(), which
    // does not show it.
    if (!source_ || !theme_ || source_->theme != *theme_) return;
    if (!sim_ || !renderer_ || !isVisible() || visibleRegion().isEmpty()) return;

    const scene::Quality quality = controller_.previewQuality();
    const bool active = sim_->isLively() || sim_->isDragging() || now < activeUntil_;
    int fps = active ? scene::activeFPS(quality) : scene::ambientFPS(quality);
    if (software_) fps = std::min(fps, softwareFPS);
    // The clock is told only when the rate changes, not on every frame.
    if (fps != appliedFPS_) {
        appliedFPS_ = fps;
        link_->setFramesPerSecond(fps);
    }

    double dt = lastStep_ == 0 ? 1.0 / 60 : now - lastStep_;
    // Skipped ticks leave lastStep_ behind, so the first frame after a hidden spell could ask for
    // minutes; the scene moves on by a quarter of a second at most.
    dt = std::clamp(dt, 0.0, 0.25);
    lastStep_ = now;
    // Splits the time so that no step is longer than 1/30 s: 0.25 s becomes 8 steps of 0.03125 s,
    // and 1/60 s stays one. At least one step also keeps the division below from dividing by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(30 * dt)));

    scene::PastureControls* pasture = pastureControls();
    if (pasture) pasture->setVisitSurface(surfaceFor(controller_));
    scene::bring(*sim_, circleSeen_);
    for (int i = 0; i < n; ++i) sim_->step(static_cast<float>(dt / n));

    presentNotesIfReady();
    // Opening the note bar may have changed what the stage holds.
    if (!sim_ || !source_) return;
    // While the note bar is open it gets the frame, and the ring and labels are not brought up to
    // date.
    if (notes_) {
        notes_->advance(now);
    } else {
        syncRing(pressed_);
        syncLabels(source_->size);
    }

    if (drawable_.isEmpty()) fitDrawable();
    if (drawable_.isEmpty()) return;
    // Picture pixels per scene unit: a picture 1280 wide of a scene 1920 wide is drawn at about
    // 0.67.
    const frame::FrameData frame =
        sim_->frame(static_cast<float>(drawable_.width()) / std::max(1.0f, source_->size.x));
    std::optional<QImage> drawn = renderer_->draw(frame, source_->meadow, drawable_.width(), drawable_.height());
    // The last picture stays, and before the first success the stage stays unrevealed; the next
    // tick tries again.
    if (!drawn) return;
    if (pasture) noteAudio_.frame(*pasture, frame.visit, true);
    picture_ = std::move(*drawn);
    QWidget::update();

    if (!revealed_) {
        revealed_ = true;
        // A copy, because a handler of onInstall may select or unload and so change source_ while
        // it still reads the theme.
        const scene::Theme shown = source_->theme;
        const double aspect =
            source_->size.y > 0 ? static_cast<double>(source_->size.x) / static_cast<double>(source_->size.y) : 1.6;
        if (onInstall) onInstall(shown, aspect);
        if (onPending) onPending(false);
    }
}

void SceneStage::paintEvent(QPaintEvent*) {
    // Nothing shows until the installed scene has drawn its first frame, nor while another scene is being
    // prepared: the poster beneath stays visible.
    if (!revealed_ || picture_.isNull() || !source_ || !theme_ || source_->theme != *theme_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the stage, so after a resize the old one fills the new area
    // until the next frame is drawn.
    p.drawImage(rect(), picture_);
}

// ---- labels and dew areas

QRectF SceneStage::hostRect() const {
    if (QWidget* host = parentWidget()) return QRectF(QPointF(0, 0), QSizeF(host->size()));
    return QRectF(QPointF(0, 0), QSizeF(size()));
}

void SceneStage::syncLabels(scene::float2 size) {
    QWidget* host = parentWidget();
    if (!host || width() <= 0 || !labels_ || size.x <= 0) return;
    if (labels_->parentWidget() != host) {
        labels_->setParent(host);
        labels_->setVisible(!labels_->last().empty());
    }
    // Directly above the stage: under whatever the host lays over the stage.
    const QObjectList& siblings = host->children();
    QWidget* next = nullptr;
    // A parent lists its child widgets from the bottom up, so the first other widget after the
    // stage is the one just above it. The labels go under that one, or to the top when there is
    // none.
    for (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (widget && widget != this && widget != labels_) {
            next = widget;
            break;
        }
    }
    if (next) {
        labels_->stackUnder(next);
    } else {
        labels_->raise();
    }
    if (labels_->geometry() != geometry()) labels_->setGeometry(geometry());

    // Stage pixels per scene unit: 0.5 for a stage 960 wide showing a scene 1920 wide.
    const double k = width() / static_cast<double>(size.x);
    if (scene::PastureControls* pasture = pastureControls(); pasture && pasture->hasMembers()) {
        // Host coordinates become the stage's by taking off its position, then the scene's by
        // dividing by k. With k = 0.5 and the stage at x = 20, a left edge at 6 becomes -14 and
        // then -28, so the area may reach beyond the scene.
        const QRectF safe = ringSafe(hostRect().size()).translated(-pos());
        pasture->setDewSafe(scene::ScreenRect{
            {static_cast<float>(safe.left() / k), static_cast<float>(safe.top() / k)},
            {static_cast<float>(safe.right() / k), static_cast<float>(safe.bottom() / k)}});
        // The host's top right corner, 230 x 58 pixels, is kept free of dew whatever the scene's
        // scale, so it is measured in the host and then converted.
        const QRectF corner = QRectF(hostRect().width() - 230, 0, 230, 58).translated(-pos());
        pasture->setDewAvoid({scene::ScreenRect{
            {static_cast<float>(corner.left() / k), static_cast<float>(corner.top() / k)},
            {static_cast<float>(corner.right() / k), static_cast<float>(corner.bottom() / k)}}});
    }
    labels_->update(sim_.get(), k);
}

} // namespace fernlow::app
