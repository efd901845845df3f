#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include "Records/CircleFeed.h"
#include "Platform/Fatal.h"
#include "Platform/Log.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Render/Compose/Compositor.h"
#include "Wallpaper/Pointer/HitProxyPanel.h"

#include <algorithm>
#include <set>
#include <vector>

namespace fernlow::wallpaper {

namespace {

using Event = platform::SystemEvents::Event;

// Panels on the X display the probe reads, laid on the root pixels of each host's screen as the probe sees them.
std::unique_ptr<PointerTracker::Panel> x11Proxy(platform::DesktopProbe& probe, const ScreenInfo& screen) {
    std::vector<platform::DesktopProbe::Screen> screens = probe.screens();
    auto same = std::find_if(screens.begin(), screens.end(),
                             [&](const auto& s) { return s.displayNumber == screen.displayNumber; });
    HitProxyPanel::PixelMap map;
    if (same != screens.end()) {
        map = {screen.frame, same->bounds};
    } else {
        // A screen the probe does not know is taken as unscaled, measured from the primary screen.
        auto primary = std::find_if(screens.begin(), screens.end(), [](const auto& s) { return s.primary; });
        platform::DesktopProbe::Rect primaryPixels = primary != screens.end() ? primary->bounds : screen.frame;
        map = HitProxyPanel::PixelMap::unscaled(screen.frame, primaryPixels);
    }
    auto panel = HitProxyPanel::open(map);
    if (!panel) {
        platform::logWarning("desktop", "no click-catching panel for " + screen.name + ": " + panel.error().message);
        return nullptr;
    }
    return std::move(panel).value();
}

scene::Theme storedTheme(const scene::Settings& settings) {
    const scene::Theme& named = scene::Theme::named(settings.themeID());
    for (const scene::Theme& offered : scene::Theme::offered()) {
        if (offered == named) return named;
    }
    return scene::Theme::standard();
}

} // namespace

WallpaperController::WallpaperController(scene::Settings& settings, Services services, Options options)
    : settings_(settings), services_(std::move(services)),
      usage_(services_.usage ? *services_.usage : scene::WallpaperUsage::shared()),
      coverage_(*services_.probe, services_.loop->clock()), hostEnvironment_(services_.hosts),
      theme_(storedTheme(settings)),
      // A scene chosen in the welcome flow but not yet applied, or a welcome still to come, keeps the meadow in
      // the main window until the user applies it.
      windowOnly_(options.previewOnly || options.noDesktopLayer || settings.awaitingApply() || settings.needsWelcome()),
      noDesktopLayer_(options.noDesktopLayer),
      desktop_(settings.d, services_.background ? *services_.background : noBackground_) {
    if (!services_.loop || !services_.screens || !services_.system || !services_.probe) {
        platform::fatal("the wallpaper controller needs a run loop, screens, system events and a desktop probe");
    }
    hostEnvironment_.loop = services_.loop;
    hostEnvironment_.bakeQueue = &bakeQueue_;
    hostEnvironment_.coverage = &coverage_;
    hostEnvironment_.screens = services_.screens;
    hostEnvironment_.desktopFollows = [this] { return desktop_.enabled(); };
    if (!services_.makeProxy) {
        if (auto* x11 = dynamic_cast<platform::DesktopProbeX11*>(services_.probe)) {
            services_.makeProxy = [x11](const ScreenInfo& screen) { return x11Proxy(*x11, screen); };
        }
    }
    if (services_.drags) {
        fileDrags_ = std::make_unique<FileDragWatcher>(*services_.drags, hostEnvironment_.mediaClock(),
                                                       hostEnvironment_.pointerLocation);
        std::weak_ptr<WallpaperController*> weak = self_;
        fileDrags_->onEvent = [weak](const FileDragWatcher::Event& event) {
            if (auto self = weak.lock()) (*self)->fileDragged(event);
        };
    }
    if (!hostEnvironment_.idleSeconds) {
        platform::DesktopProbe* probe = services_.probe;
        hostEnvironment_.idleSeconds = [probe] { return probe->idleSeconds(); };
    }
}

WallpaperController::~WallpaperController() {
    if (started_) stop();
    // Hosts of a controller that never started are torn down too.
    for (auto& [display, host] : hosts_) host->invalidate();
}

void WallpaperController::later(double seconds, std::function<void()> task) {
    std::weak_ptr<WallpaperController*> weak = self_;
    services_.loop->after(seconds, [weak, task = std::move(task)] {
        if (weak.lock()) task();
    });
}

void WallpaperController::start() {
    if (started_) return;
    started_ = true;
    syncScreens();

    std::weak_ptr<WallpaperController*> weak = self_;
    services_.screens->setOnChange([weak] {
        if (auto self = weak.lock()) (*self)->syncScreens();
    });
    systemObserver_ = services_.system->observe([weak](Event event) {
        if (auto self = weak.lock()) (*self)->observe(event);
    });
    timer_ = services_.loop->every(PaceRule::evaluationInterval, [weak] {
        if (auto self = weak.lock()) (*self)->evaluate();
    });
    evaluate();
}

void WallpaperController::observe(Event event) {
    switch (event) {
    case Event::sleep: screensAsleep_ = true; break;
    case Event::wake: screensAsleep_ = false; break;
    case Event::lock: locked_ = true; break;
    case Event::unlock: locked_ = false; break;
    case Event::sessionActive: sessionActive_ = true; break;
    case Event::sessionInactive: sessionActive_ = false; break;
    case Event::powerChanged:
    case Event::thermalChanged: break;
    }
    evaluate();
}

void WallpaperController::workspaceChanged() {
    if (!started_) return;
    evaluate();
    later(PaceRule::settleDelay, [this] {
        if (started_) evaluate();
    });
}

void WallpaperController::syncScreens() {
    std::set<std::uint32_t> seen;
    for (const ScreenInfo& screen : services_.screens->screens()) {
        std::uint32_t display = screen.displayNumber;
        // Two outputs of one name would be one display; the first keeps it.
        if (!seen.insert(display).second) continue;
        auto found = hosts_.find(display);
        if (found != hosts_.end() && found->second->signature() == ScreenHost::signature(screen)) continue;
        if (found != hosts_.end()) found->second->invalidate();

        auto host = ScreenHost::make(hostEnvironment_, screen, theme_, windowOnly_, settings_.sheepLook());
        host->setInteractive(settings_.interactive());
        std::weak_ptr<WallpaperController*> weak = self_;
        host->onAnimalTouch = [weak] {
            if (auto self = weak.lock(); self && (*self)->onAnimalTouch) (*self)->onAnimalTouch();
        };
        host->onClick = [weak] {
            if (auto self = weak.lock()) (*self)->usage_.recordClick();
        };
        if (services_.makeProxy) host->setProxy(services_.makeProxy(screen));
        host->onBakeProgress = [weak] {
            if (auto self = weak.lock()) (*self)->statusChanged();
        };
        host->onStill = [weak, display](const std::filesystem::path& still) {
            if (auto self = weak.lock()) (*self)->desktop_.show(still, display);
        };
        hosts_.insert_or_assign(display, std::move(host));
    }
    for (auto it = hosts_.begin(); it != hosts_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        it->second->invalidate();
        desktop_.forget(it->first);
        it = hosts_.erase(it);
    }
    evaluate();
}

void WallpaperController::account(bool showing, bool countsOnline) {
    std::set<std::string> online;
    if (countsOnline && onlineCompanions) online = onlineCompanions();
    const platform::Clock& clock = services_.loop->clock();
    // The running total joins the companion days' periodic write, so that a covered desktop's store writes on one
    // tick, not on two of their own.
    const bool daysWritten = usage_.days.update(showing, online, clock.now(), clock.uptime());
    usage_.update(showing, std::nullopt, daysWritten);
    if (onCompanionSample) onCompanionSample(showing, online, clock.now(), clock.uptime());
}

void WallpaperController::evaluate() {
    PaceRule::State state;
    state.windowOnly = windowOnly_;
    state.paused = settings_.paused();
    state.screensAsleep = screensAsleep_;
    state.sessionActive = sessionActive_;
    state.locked = locked_;
    state.lowPowerMode = services_.system->lowPowerMode();
    state.thermal = services_.system->thermalState();
    state.quality = settings_.quality();
    state.interactive = settings_.interactive();
    state.flockRoom = circle::CircleFeed::snapshot().flock != nullptr;

    bool running = PaceRule::isRunning(state);
    bool showing = running && std::any_of(hosts_.begin(), hosts_.end(),
                                          [](const auto& entry) { return entry.second->hasMeadow(); });
    account(showing, PaceRule::countsOnlineCompanions(state));

    std::vector<std::uint32_t> displays;
    for (const auto& [display, host] : hosts_) displays.push_back(display);
    // The window list is read only while some meadow may run; meanwhile the probe still takes in what the window
    // system tells it, so that its notices do not pile up through a long pause.
    std::map<std::uint32_t, DesktopCoverage::Coverage> seen =
        running ? coverage_.coverage(displays) : std::map<std::uint32_t, DesktopCoverage::Coverage>{};
    std::map<std::uint32_t, float> covered;
    for (const auto& [display, measured] : seen) covered.insert_or_assign(display, measured.fraction);
    if (!running || displays.empty()) services_.probe->takeNotices();
    PaceRule::Plan plan = PaceRule::plan(state, displays, covered);
    render::Compositor::sparesBlades = plan.rates.sparesBlades;

    bool changed = false;
    // A host taking its pace may let the window system speak (a Wayland output announced during a round trip), and
    // the screens' sync then adds or drops hosts under this loop: the table is copied first, and a host the plan does
    // not know yet waits for the evaluation that sync ends with.
    const auto hosts = hosts_;
    auto current = [this](std::uint32_t display, const std::shared_ptr<ScreenHost>& host) {
        auto found = hosts_.find(display);
        return found != hosts_.end() && found->second == host;
    };
    for (const auto& [display, host] : hosts) {
        auto planned = plan.paces.find(display);
        if (planned == plan.paces.end() || !current(display, host)) continue;
        host->setInteractive(state.interactive);
        // A trickling meadow draws only what the windows leave seen.
        auto measured = seen.find(display);
        host->setUncovered(measured == seen.end() ? std::vector<ScreenInfo::Rect>{} : measured->second.uncovered);
        Pace pace = planned->second;
        if (host->pace() != pace) {
            host->setPace(pace);
            changed = true;
        }
    }
    for (const auto& [display, host] : hosts)
        if (current(display, host)) host->setOwnsNoteAudio(plan.noteAudioOwner == display);

    watchFileDrags_ = plan.watchFileDrags;
    if (fileDrags_) {
        if (watchFileDrags_) {
            fileDrags_->start();
        } else {
            fileDrags_->stop();
            // The watcher forgets a drag under way; the scenes that carry it hear that it is gone.
            for (const auto& [display, host] : hosts_) host->fileAbandoned();
        }
    }
    setMonitorPointer(plan.monitorPointer);
    if (changed) statusChanged();
}

void WallpaperController::statusChanged() {
    if (onStatusChange) onStatusChange();
}

void WallpaperController::fileDragged(const FileDragWatcher::Event& event) {
    const double now = hostEnvironment_.mediaClock().uptime();
    // A host may be torn down while the event is handed round; the table is copied first.
    auto hosts = hosts_;
    for (const auto& [display, host] : hosts) {
        switch (event.kind) {
        case FileDragWatcher::Event::Kind::lifted: host->fileLifted(event.point); break;
        case FileDragWatcher::Event::Kind::carried: host->fileCarried(event.point, now); break;
        case FileDragWatcher::Event::Kind::dropped: host->fileDropped(event.point); break;
        }
    }
}

void WallpaperController::setMonitorPointer(bool monitor) {
    monitorPointer_ = monitor;
    // The desktop windows let the pointer through, so no move event reaches the program: the pointer is read
    // instead, as often as moves are forwarded, for as long as some host runs with interaction on.
    if (monitor && pointerTimer_ == platform::RunLoop::noTimer && hostEnvironment_.pointerLocation) {
        std::weak_ptr<WallpaperController*> weak = self_;
        pointerTimer_ = services_.loop->every(pointerInterval, [weak] {
            auto self = weak.lock();
            if (!self) return;
            WallpaperController& controller = **self;
            const std::optional<Point> location = controller.hostEnvironment_.pointerLocation();
            if (!location || location == controller.lastMonitored_) return;
            controller.lastMonitored_ = location;
            controller.pointerMoved(*location);
        });
    } else if (!monitor && pointerTimer_ != platform::RunLoop::noTimer) {
        services_.loop->cancel(std::exchange(pointerTimer_, platform::RunLoop::noTimer));
        lastMonitored_.reset();
    }
}

void WallpaperController::pointerMoved(Point location) {
    if (!monitorPointer_) return;
    double now = services_.loop->clock().uptime();
    if (now - lastMonitorEvent_ < pointerInterval) return;
    lastMonitorEvent_ = now;
    // A host may be torn down while the move is handed round; the table is copied first.
    auto hosts = hosts_;
    for (const auto& [display, host] : hosts) host->pointerMoved(location, now);
}

void WallpaperController::setTheme(const scene::Theme& theme, const std::optional<SceneSource>& prepared) {
    if (theme == theme_) return;
    bool inPlace = theme.usesOriginLens() && theme_.usesOriginLens();
    theme_ = theme;
    settings_.setThemeID(theme.id);
    if (inPlace) {
        for (const auto& [display, host] : hosts_) host->switchWeather(theme, prepared);
    } else {
        for (const auto& [display, host] : hosts_) host->invalidate();
        hosts_.clear();
        syncScreens();
    }
    statusChanged();
}

void WallpaperController::activateDesktop(const std::optional<SceneSource>& prepared) {
    if (!windowOnly_) return;
    settings_.setAwaitingApply(false);
    // A window mapped where it cannot lie behind the others would cover them all.
    if (noDesktopLayer_) {
        statusChanged();
        return;
    }
    windowOnly_ = false;
    evaluate();
    for (const auto& [display, host] : hosts_) host->showOnDesktop(prepared);
    statusChanged();
}

void WallpaperController::setDesktopFollows(bool follows) {
    desktop_.setEnabled(follows);
    if (follows) {
        for (const auto& [display, host] : hosts_) host->makeStill();
    }
}

bool WallpaperController::writeNoteOnDesktop() {
    if (windowOnly_ || hosts_.empty()) return false;
    std::optional<Point> pointer = hostEnvironment_.pointerLocation ? hostEnvironment_.pointerLocation() : std::nullopt;
    if (pointer) {
        for (const auto& [display, host] : hosts_) {
            if (host->screen().contains(*pointer)) return host->writeNote();
        }
    }
    return hosts_.begin()->second->writeNote();
}

void WallpaperController::resetFlocks() {
    std::optional<scene::SheepLook> look = settings_.sheepLook();
    for (const auto& [display, host] : hosts_) host->resetFlock(look);
}

void WallpaperController::updateCompanion() {
    std::optional<scene::SheepLook> look = settings_.sheepLook();
    for (const auto& [display, host] : hosts_) host->updateCompanion(look);
}

scene::float2 WallpaperController::previewSize() const {
    std::vector<ScreenInfo> screens = services_.screens->screens();
    if (screens.empty()) return fallbackPreviewSize;
    const auto& frame = screens.front().frame;
    return {static_cast<float>(frame.width), static_cast<float>(frame.height)};
}

std::optional<SceneSource> WallpaperController::previewSource() const {
    if (hosts_.empty()) return std::nullopt;
    // The main screen is the first of the list on this desktop.
    const ScreenHost* host = hosts_.begin()->second.get();
    std::vector<ScreenInfo> screens = services_.screens->screens();
    if (!screens.empty()) {
        if (auto found = hosts_.find(screens.front().displayNumber); found != hosts_.end()) host = found->second.get();
    }
    std::optional<ScreenHost::ReadyMeadow> ready = host->sceneSource();
    if (!ready) return std::nullopt;
    return SceneSource{services_.gpu, theme_, ready->meadow, ready->size};
}

std::optional<float> WallpaperController::bakeProgress() const {
    std::optional<float> smallest;
    for (const auto& [display, host] : hosts_) {
        if (std::optional<float> progress = host->bakeProgress()) {
            smallest = smallest ? std::min(*smallest, *progress) : *progress;
        }
    }
    return smallest;
}

void WallpaperController::stop() {
    if (!started_) return;
    started_ = false;
    account(false, false);
    if (timer_ != platform::RunLoop::noTimer) services_.loop->cancel(std::exchange(timer_, platform::RunLoop::noTimer));
    watchFileDrags_ = false;
    if (fileDrags_) fileDrags_->stop();
    setMonitorPointer(false);
    services_.screens->setOnChange({});
    if (systemObserver_) services_.system->removeObserver(*std::exchange(systemObserver_, std::nullopt));
    for (const auto& [display, host] : hosts_) host->invalidate();
    hosts_.clear();
    desktop_.restore();
}

} // namespace fernlow::wallpaper
