#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "Platform/Fatal.h"
#include "Platform/SerialQueue.h"
#include "Scene/Factory/SceneFactory.h"
#include "Scene/Factory/SceneFeed.h"
#include "Scene/Pasture/PastureControls.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"
#include "Wallpaper/Pacing/SeenRegion.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"
#include "Wallpaper/Labels/SceneLabelPanel.h"
#include "Wallpaper/Geometry/QtScreenSpace.h"

#include <QApplication>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fernlow::wallpaper {

namespace {

// A number as the screen frame's description writes it: whole numbers keep one decimal ("1440.0"), others the
// shortest text that reads back the same.
std::string describe(double value) {
    char text[64];
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15) {
        auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
        return std::string(text, end);
    }
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace

std::string ScreenHost::signature(const ScreenInfo& screen) {
    const auto& f = screen.frame;
    return "(" + describe(f.x) + ", " + describe(f.y) + ", " + describe(f.width) + ", " + describe(f.height) + ")@" +
           describe(screen.scale);
}

float ScreenHost::pixelScale(const ScreenInfo& screen) {
    double longer = std::max(screen.frame.width, screen.frame.height);
    double scale = longer > 0 ? std::min(maxDrawablePixels / longer, screen.scale) : screen.scale;
    return static_cast<float>(scale);
}

render::BakeSettings ScreenHost::bakeSettings(const ScreenInfo& screen) {
    double scale = pixelScale(screen);
    render::BakeSettings settings;
    // Halves round away from zero.
    settings.width = static_cast<int>(std::lround(screen.frame.width * scale));
    settings.height = static_cast<int>(std::lround(screen.frame.height * scale));
    if (bakePasses) settings.passes = *bakePasses;
    return settings;
}

std::shared_ptr<ScreenHost> ScreenHost::make(const HostEnvironment& environment, const ScreenInfo& screen,
                                             const scene::Theme& theme, bool windowOnly,
                                             const std::optional<scene::SheepLook>& look) {
    if (!environment.loop || !environment.bakery || !environment.bakeQueue || !environment.makeSurface) {
        platform::fatal("a screen host needs a run loop, a bakery, a bake queue and a surface maker");
    }
    std::shared_ptr<ScreenHost> host(new ScreenHost(environment, screen, theme, windowOnly));
    host->create(look);
    return host;
}

ScreenHost::ScreenHost(const HostEnvironment& environment, const ScreenInfo& screen, const scene::Theme& theme,
                       bool windowOnly)
    : env_(environment), screen_(screen), signature_(signature(screen)), theme_(theme), windowOnly_(windowOnly),
      pointSize_{static_cast<float>(screen.frame.width), static_cast<float>(screen.frame.height)},
      pixelScale_(pixelScale(screen)), bakeSettings_(bakeSettings(screen)),
      noteAudio_(NoteAudio::Services{{environment.loop, &environment.mediaClock(), nullptr, nullptr},
                                     &environment.userDefaults()}),
      fade_(*environment.loop, environment.mediaClock()), pointer_(screen.frame, pointerHost()) {}

PointerTracker::Host ScreenHost::pointerHost() {
    PointerTracker::Host host;
    host.scene = [this]() -> scene::LiveScene& { return *sim_; };
    host.takesHover = [this] { return !notes_ && interactive_ && revealed_ && !pace_.isStopped(); };
    host.interactive = [this] { return interactive_; };
    host.isDesktop = [this](Point p) { return !env_.coverage || env_.coverage->isDesktop(p); };
    host.activeUntil = [this](double until) { activeUntil_ = until; };
    host.updateFrameRate = [this](double now) { updateFrameRate(now); };
    host.now = [this] { return mediaNow(); };
    host.countClick = [this] {
        if (onClick) onClick();
    };
    host.animalTouched = [this] {
        if (onAnimalTouch) onAnimalTouch();
    };
    return host;
}

void ScreenHost::setProxy(std::unique_ptr<PointerTracker::Panel> proxy) {
    pointer_.setPanel(proxy.get());
    if (proxy_) proxy_->orderOut();
    proxy_ = std::move(proxy);
}

void ScreenHost::create(const std::optional<scene::SheepLook>& look) {
    makeScene(static_cast<std::uint64_t>(std::floor(env_.wallClock().now())), look);
    surface_ = env_.makeSurface(screen_, bakeSettings_);
    if (!surface_) platform::fatal("the surface maker gave no surface");
    // The surface is the host's own and goes with it.
    surface_->setFrameDone([this] { rendererPace_.frameDone(mediaNow()); });
    watchSeen();
    attachRing();
    surface_->setAlpha(0);
    if (!windowOnly_) {
        surface_->orderFront();
        prepareMeadow(std::nullopt);
    }
}

ScreenHost::~ScreenHost() { invalidate(); }

scene::PastureControls* ScreenHost::pastureControls() const { return sim_ ? sim_->pasture() : nullptr; }

double ScreenHost::mediaNow() const { return env_.mediaClock().uptime(); }

void ScreenHost::makeScene(std::uint64_t seed, const std::optional<scene::SheepLook>& look) {
    sim_ = env_.makeScene ? env_.makeScene(pointSize_, theme_, seed)
                          : scene::makeLiveScene(pointSize_, theme_, seed, env_.reports);
    if (!sim_) platform::fatal("the scene maker gave no scene");
    if (scene::PastureControls* controls = pastureControls()) {
        controls->setLocalLook(look);
        // A held press on a sheep opens its menu, shown as the ring around it.
        controls->setHoldOpensMenu(true);
        controls->setVisitSurface(scene::VisitSurface::desktop);
    }
    // Files that rested on the meadow come back where they were left.
    sim_->restoreFiles(rememberedFiles(pointSize_, env_.userDefaults()));
}

void ScreenHost::watchSeen() {
    scene::PastureControls* controls = pastureControls();
    if (!controls) return;
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    controls->setDesktopShows([weak](scene::float2 p) {
        auto host = weak.lock();
        if (!host || !host->env_.coverage) return true;
        const auto& frame = host->screen_.frame;
        return host->env_.coverage->isDesktop({frame.minX() + p.x, frame.maxY() - p.y});
    });
    controls->setSomeoneThere([weak] {
        auto host = weak.lock();
        if (!host || !host->env_.idleSeconds) return true;
        // A session that cannot tell its idle time counts as attended.
        std::optional<double> idle = host->env_.idleSeconds();
        return !idle || *idle < presenceWindow;
    });
}

bool ScreenHost::isPrimary() const {
    if (!env_.screens) return false;
    std::vector<ScreenInfo> screens = env_.screens->screens();
    return !screens.empty() && screens.front().displayNumber == screen_.displayNumber;
}

void ScreenHost::setPace(Pace pace) {
    if (pace == pace_) return;
    // A trickle's frames cost a fraction of a shown one's, so neither tells the other's budget.
    if (pace.kind() != pace_.kind()) rendererPace_.forgetCost();
    pace_ = pace;
    applyPace();
    applyDrawRegion();
}

void ScreenHost::setUncovered(std::vector<ScreenInfo::Rect> uncovered) {
    if (uncovered == uncovered_) return;
    uncovered_ = std::move(uncovered);
    applyDrawRegion();
}

void ScreenHost::applyDrawRegion() {
    if (!surface_) return;
    surface_->setDrawRegion(
        SeenRegion::of(pace_, uncovered_, pixelScale_, bakeSettings_.width, bakeSettings_.height));
}

void ScreenHost::applyPace() {
    // Before the first reveal there is no clock; the reveal applies the pace once it has made one.
    if (!clock_ || invalidated_) return;
    if (pace_.isStopped()) {
        if (notes_) {
            notes_->suspend();
            notes_->lower();
        }
        noteAudio_.stop();
        dropRing();
        clock_->pause();
        pointer_.hideProxy();
        // A stopped meadow keeps no names or notices standing over it, and no file it will never see dropped.
        hideLabels();
        fileAbandoned();
        pointer_.cancelPress();
        appliedFPS_ = 0;
        return;
    }
    if (clock_->isPaused()) {
        // The first step after the pause is a normal one, not the length of the pause.
        lastStep_.reset();
        if (notes_) notes_->lift();
        clock_->resume();
    }
    updateFrameRate(mediaNow());
}

void ScreenHost::updateFrameRate(double now) {
    bool busy = sim_->isLively() || now < activeUntil_;
    int wanted = pace_.framesPerSecond(busy);
    // Asked no faster than the renderer draws; a trickle only a share of that.
    wanted = pace_.kind() == Pace::Kind::trickle ? rendererPace_.trickleRateFor(wanted, now)
                                                 : rendererPace_.rateFor(wanted, now);
    if (isDraft_ && bake_) wanted = std::min(wanted, bakingFramesPerSecond);
    if (wanted <= 0 || wanted == appliedFPS_ || !clock_) return;
    appliedFPS_ = wanted;
    clock_->setFramesPerSecond(wanted);
}

void ScreenHost::setInteractive(bool interactive) {
    bool was = interactive_;
    interactive_ = interactive;
    if (was && !interactive) {
        pendingWrite_ = false;
        endNotes();
        dropRing();
        pointer_.hideProxy();
        pointer_.cancelPress();
        hideLabels();
        fileAbandoned();
    }
}

void ScreenHost::resetFlock(const std::optional<scene::SheepLook>& look) {
    pendingWrite_ = false;
    endNotes();
    dropRing();
    pointer_.hideProxy();
    pointer_.cancelPress();
    auto millis = static_cast<std::uint64_t>(std::floor(env_.wallClock().now() * 1000));
    makeScene(millis, look);
    watchSeen();
    // The new scene has seen no snapshot yet, whatever the old one had.
    circleSeen_ = -1;
}

void ScreenHost::updateCompanion(const std::optional<scene::SheepLook>& look) {
    if (scene::PastureControls* controls = pastureControls()) controls->setLocalLook(look);
}

void ScreenHost::pointerMoved(Point location, double now) { pointer_.pointerMoved(location, now); }

void ScreenHost::invalidate() {
    if (invalidated_) return;
    invalidated_ = true;
    pendingWrite_ = false;
    endNotes();
    dropRing();
    if (clock_) {
        clock_->invalidate();
        clock_.reset();
    }
    fade_.cancel();
    if (stillTimer_ != platform::RunLoop::noTimer) {
        env_.loop->cancel(std::exchange(stillTimer_, platform::RunLoop::noTimer));
    }
    pointer_.hideProxy();
    pointer_.cancelPress();
    labelPanel_.reset();
    if (surface_) surface_->orderOut();
    cancelBake();
}

void ScreenHost::tick(double now) { renderFrame(now, false); }

void ScreenHost::renderFrame(double now, bool force) {
    // Neither stepped nor drawn before the first meadow; the meadow of this moment is the one drawn.
    if (!meadow_ || invalidated_) return;
    const render::Meadow meadow = *meadow_;
    updateFrameRate(now);

    // A forced frame that found the frame before still out is drawn at the first tick that finds it done.
    force = force || forcedFrameOwed_;
    bool draws = true;
    if (!force) {
        if (appliedFPS_ >= 1 && now - lastDraw_ < skipIntervals / appliedFPS_) return;
        if (now < stalledUntil_) {
            // While the user holds the scene it keeps moving under the pointer, though nothing reaches the screen.
            if (!(pointer_.pressed() || ring_ || sim_->isDragging())) return;
            draws = false;
        }
    }
    if (draws) {
        if (!surface_->drawableReady()) {
            // The frame before is still being drawn or read back: this tick passes and the loop goes back to its
            // input. A pending frame alone does not lower the rate; only frames that take longer than the interval do.
            // A forced frame waits too: drawn behind one still out, the renderer would make the loop wait for both.
            rendererPace_.framePending(now);
            if (force) forcedFrameOwed_ = true;
            return;
        }
        rendererPace_.frameSeenDone(now);
        updateFrameRate(now);
    }
    forcedFrameOwed_ = false;
    lastDraw_ = now;

    if (!notes_ && interactive_ && !sim_->isDragging() && env_.pointerLocation) {
        // A moved pointer is hover; one resting over the meadow is hit-tested again, for what moves under it.
        if (std::optional<Point> location = env_.pointerLocation()) pointer_.poll(*location, now);
    }

    scene::bring(*sim_, circleSeen_);

    double dt = lastStep_ ? now - *lastStep_ : firstStep;
    lastStep_ = now;
    dt = std::clamp(dt, 0.0, maxFrameStep);
    int steps = std::max(1, static_cast<int>(std::ceil(subStepsPerSecond * dt)));
    float subStep = static_cast<float>(dt) / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) sim_->step(subStep);
    stepsTaken_ += steps;

    // The bar opens on the scene as this step left it, so a visit that just ended frees it in the same frame.
    if (pendingWrite_) presentNotesIfReady();

    if (notes_) {
        notes_->advance(now);
    } else {
        syncRing(pointer_.pressed());
        // The panel follows a drag, a hovered target and a visiting sheep; otherwise it keeps its place.
        const scene::PastureControls* controls = pastureControls();
        if (sim_->isDragging() || sim_->hoveredTarget() || (controls && controls->visit())) pointer_.placeProxy();
        placeLabels();
    }

    if (!draws) return;

    double requested = mediaNow();
    std::optional<HostSurface::Drawable> drawable = surface_->nextDrawable();
    if (!drawable || mediaNow() - requested > slowDrawable) {
        stallBackoff_ = std::min(std::max(2 * stallBackoff_, firstStallBackoff), maxStallBackoff);
        stalledUntil_ = now + stallBackoff_;
        // A drawable that came late is still used for this frame.
        if (!drawable) return;
    } else {
        stallBackoff_ = 0;
    }

    if (!surface_->makeCommandBuffer()) return;
    frame::FrameData frame = sim_->frame(pixelScale_);
    if (const scene::PastureControls* controls = pastureControls()) noteAudio_.frame(*controls, frame.visit, notes_ != nullptr || ownsNoteAudio_);
    // Sent before it is drawn: a surface may see the frame done before drawAndPresent returns.
    rendererPace_.frameSent(now);
    if (env_.processorSeconds) rendererPace_.processorTime(now, env_.processorSeconds());
    surface_->drawAndPresent(frame, meadow, *drawable);
    ++framesDrawn_;
    if (notes_ && notes_->wantsBackdrop()) drawBackdrop(frame, meadow);
}

namespace {

// The label panel is a Qt window: its frame is in the desktop's top-down global coordinates.
QRect labelFrame(const ScreenInfo& screen) { return QtScreenSpace::globalGeometry(screen.frame); }

} // namespace

void ScreenHost::placeLabels() {
    scene::PastureControls* controls = pastureControls();
    if (!controls || !controls->hasMembers()) {
        hideLabels();
        return;
    }
    // The dews stay clear of the panels and docks, 6 points in from the visible edges.
    const auto& frame = screen_.frame;
    const auto& visible = screen_.visibleFrame;
    constexpr double inset = 6;
    controls->setDewSafe(scene::ScreenRect{
        {static_cast<float>(visible.minX() - frame.minX() + inset),
         static_cast<float>(frame.maxY() - visible.maxY() + inset)},
        {static_cast<float>(visible.maxX() - frame.minX() - inset),
         static_cast<float>(frame.maxY() - visible.minY() - inset)}});
    // The labels take no input, yet a non-interactive meadow shows none: they would promise clicks that do nothing.
    if (!interactive_ && !(labelPanel_ && labelPanel_->isShown())) return;
    if (!labelPanel_) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        if (env_.makeLabelPanel) labelPanel_ = env_.makeLabelPanel(screen_, *surface_);
        else labelPanel_ = std::make_unique<SceneLabelPanel>(labelFrame(screen_));
        if (!labelPanel_) return;
    }
    if (interactive_) labelPanel_->update(sim_.get(), labelFrame(screen_));
    else labelPanel_->orderOut();
}


void ScreenHost::hideLabels() {
    if (labelPanel_ && labelPanel_->isShown()) labelPanel_->orderOut();
}

} // namespace fernlow::wallpaper
