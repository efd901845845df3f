#include "Wallpaper/Hosting/Wayland/WaylandWallpaperDesktop.h"

#include "Platform/DBus/SystemEventsDBus.h"
#include "Platform/Log.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Wayland/WaylandEglContext.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/DesktopFiles/FileDragWatcher.h"
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"
#include "Wallpaper/Hosting/Wayland/WaylandGlContext.h"
#include "Wallpaper/Hosting/Wayland/WaylandHandCursor.h"
#include "Wallpaper/Hosting/Wayland/WaylandHostSurface.h"
#include "Wallpaper/Hosting/Wayland/WaylandLabelPanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandNotePanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandPointerPanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandRingPanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"
#include "Wallpaper/Pacing/ProcessorTime.h"
#include "Wallpaper/Ring/RingPanel.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

namespace {

// A point on no screen.
constexpr ScreenInfo::Point nowhere{-1e9, -1e9};

// The button that presses, drags and releases on the meadow (BTN_LEFT of the kernel's input codes).
constexpr std::uint32_t primaryButton = 0x110;

// A host's panel, which leaves the desktop's table of panels when the host lets it go.
class RegisteredPanel final : public PointerTracker::Panel {
public:
    RegisteredPanel(std::weak_ptr<WaylandWallpaperDesktop*> owner, std::map<std::uint32_t, WaylandPointerPanel*>& table,
                    std::uint32_t display, std::function<void()> onLook)
        : owner_(std::move(owner)), table_(table), display_(display) {
        panel_.onLook = std::move(onLook);
        panel_.onDown = [this](ScreenInfo::Point p) {
            if (onDown) onDown(p);
        };
        panel_.onDrag = [this](ScreenInfo::Point p) {
            if (onDrag) onDrag(p);
        };
        panel_.onUp = [this](ScreenInfo::Point p) {
            if (onUp) onUp(p);
        };
        table_[display_] = &panel_;
    }
    ~RegisteredPanel() override {
        if (owner_.lock() && table_[display_] == &panel_) table_.erase(display_);
    }
    ScreenInfo::Rect frame() const override { return panel_.frame(); }
    void setFrame(const ScreenInfo::Rect& frame) override { panel_.setFrame(frame); }
    void orderFront() override { panel_.orderFront(); }
    void orderOut() override { panel_.orderOut(); }
    bool isVisible() const override { return panel_.isVisible(); }

private:
    std::weak_ptr<WaylandWallpaperDesktop*> owner_;
    std::map<std::uint32_t, WaylandPointerPanel*>& table_;
    std::uint32_t display_;
    WaylandPointerPanel panel_;
};

} // namespace

using platform::Error;

platform::Result<std::shared_ptr<WaylandWallpaperDesktop>> WaylandWallpaperDesktop::make(scene::Settings& settings,
                                                                                         Options options) {
    std::shared_ptr<WaylandWallpaperDesktop> desktop(new WaylandWallpaperDesktop());
    if (platform::RunLoop::hasMain()) {
        desktop->loop_ = &platform::RunLoop::main();
    } else {
        desktop->ownLoop_ = std::make_unique<platform::QtRunLoop>();
        desktop->loop_ = desktop->ownLoop_.get();
    }
    auto display = platform::WaylandDisplay::connect(options.socket);
    if (!display) return display.error();
    desktop->display_ = std::move(display).value();
    if (!desktop->display_->compositor()) return Error("The Wayland compositor offers no surfaces (wl_compositor)");
    desktop->makeRole_ = std::move(options.makeRole);
    if (!desktop->makeRole_) {
        if (!desktop->display_->layerShell()) return Error("The Wayland compositor offers no background layer");
        WaylandWallpaperDesktop* made = desktop.get();
        desktop->makeRole_ = [made](platform::WaylandSurface& surface, const ScreenInfo& screen) {
            // Without its output the compositor picks one; the screen list changes soon after such a race.
            return std::make_unique<LayerSurfaceRole>(surface, made->outputFor(screen));
        };
    }

    auto egl = platform::WaylandEglContext::create(*desktop->display_);
    if (!egl) return egl.error();
    auto context = std::make_unique<WaylandGlContext>(std::move(egl).value());
    desktop->context_ = context.get();
    auto gpu = render::GPU::adopt(std::move(context));
    if (!gpu) return gpu.error();
    desktop->gpu_ = std::move(gpu).value();

    desktop->probe_ = std::make_unique<WaylandDesktopProbe>(*desktop->display_, desktop->loop_->clock());
    desktop->screens_ = std::make_unique<WaylandScreenList>(*desktop->display_);
    desktop->bakery_ = std::make_unique<GpuMeadowBakery>(desktop->gpu_, *desktop->loop_);
    platform::SystemEvents* events = options.systemEvents;
    if (!events) {
        desktop->ownEvents_ = std::make_unique<platform::SystemEventsDBus>();
        events = desktop->ownEvents_.get();
    }

    WaylandWallpaperDesktop* self = desktop.get();
    std::weak_ptr<WaylandWallpaperDesktop*> weak = desktop->self_;
    WallpaperController::Services services;
    services.loop = desktop->loop_;
    services.screens = desktop->screens_.get();
    services.system = events;
    services.probe = desktop->probe_.get();
    services.usage = options.usage;
    services.hosts.reports = options.reports;
    services.gpu = desktop->gpu_;
    desktop->background_ = platform::DesktopBackground::system();
    services.background = desktop->background_.get();
    services.hosts.bakery = desktop->bakery_.get();
    services.hosts.pointerLocation = [self] { return self->pointer_; };
    services.hosts.processorSeconds = processorSeconds;
    services.hosts.makeSurface = [self, weak](const ScreenInfo& screen,
                                              const render::BakeSettings& size) -> std::unique_ptr<HostSurface> {
        auto made = platform::WaylandSurface::make(*self->display_);
        if (!made) platform::fatal("no Wayland surface for the meadow of " + screen.name + ": " + made.error().message);
        std::unique_ptr<platform::WaylandSurface> surface = std::move(made).value();
        // The background wants no pointer where it has nothing to catch: the panel decides, the surface takes all.
        std::unique_ptr<WaylandSurfaceRole> role = self->makeRole_(*surface, screen);
        auto host = std::make_unique<WaylandHostSurface>(self->gpu_, *self->context_, std::move(surface),
                                                         std::move(role), screen, size, self->loop_->clock());
        const std::uint32_t number = screen.displayNumber;
        host->onPointer = [weak, number](const platform::WaylandPointerEvent& event, ScreenInfo::Point location) {
            if (auto owner = weak.lock()) (*owner)->pointerEvent(number, event, location);
        };
        WaylandHostSurface* raw = host.get();
        self->surfaces_[number] = raw;
        // Files dragged from other programs come to the meadow's surface itself, which is the desktop here.
        self->display_->routeDrops(
            raw->surface().surface(),
            [weak, number, raw](const platform::WaylandDropEvent& event) {
                if (auto owner = weak.lock()) (*owner)->fileDragEvent(number, event, raw->toScreen(event.x, event.y));
            },
            FileDragWatcher::fileTypes());
        host->onGone = [weak, number, raw] {
            auto owner = weak.lock();
            if (!owner) return;
            auto found = (*owner)->surfaces_.find(number);
            if (found == (*owner)->surfaces_.end() || found->second != raw) return;
            (*owner)->surfaces_.erase(found);
            (*owner)->probe_->unwatch(number);
        };
        self->probe_->watch(number, [weak, number, raw]() -> std::optional<double> {
            auto owner = weak.lock();
            if (!owner) return std::nullopt;
            auto found = (*owner)->surfaces_.find(number);
            if (found == (*owner)->surfaces_.end() || found->second != raw) return std::nullopt;
            return raw->waitingSince();
        });
        return host;
    };
    services.makeProxy = [self, weak](const ScreenInfo& screen) -> std::unique_ptr<PointerTracker::Panel> {
        const std::uint32_t number = screen.displayNumber;
        return std::make_unique<RegisteredPanel>(weak, self->panels_, number, [weak, number] {
            if (auto owner = weak.lock()) (*owner)->showMeadowCursor(number);
        });
    };
    // Qt's windows are X11 windows, which the compositor stacks with the other windows, not over the meadow: the
    // ring is a surface of the overlay layer instead.
    services.hosts.makeRingPanel = [self, weak](const ScreenInfo& screen) -> std::unique_ptr<RingPanel> {
        auto ring = std::make_unique<WaylandRingPanel>(*self->display_, self->outputFor(screen), screen, *self->loop_);
        const std::uint32_t number = screen.displayNumber;
        WaylandRingPanel* raw = ring.get();
        self->rings_[number] = raw;
        ring->onGone = [weak, number, raw] {
            auto owner = weak.lock();
            if (!owner) return;
            auto found = (*owner)->rings_.find(number);
            if (found != (*owner)->rings_.end() && found->second == raw) (*owner)->rings_.erase(found);
        };
        return ring;
    };
    // The labels would be X11 windows too, stacked with the other windows: they go on the meadow's own surface.
    services.hosts.makeLabelPanel = [self](const ScreenInfo& screen, HostSurface& surface) -> std::unique_ptr<LabelPanel> {
        auto* meadow = dynamic_cast<WaylandHostSurface*>(&surface);
        if (!meadow || !self->display_->subcompositor()) return nullptr;
        return std::make_unique<WaylandLabelPanel>(
            *self->display_, meadow->surface(), static_cast<int>(screen.frame.width),
            static_cast<int>(screen.frame.height), std::max(1, static_cast<int>(std::lround(screen.scale))));
    };
    // The note too: an overlay surface that takes the pointer over its paper and bar and the keyboard while lifted.
    services.hosts.makeNotes = [self, weak](scene::PastureControls& scene, NoteAudio& audio, const ScreenInfo& screen,
                                            int bottomInset) -> std::unique_ptr<InlineNotes> {
        wl_output* output = self->outputFor(screen);
        // Without its output the note would open on whichever output the compositor picks.
        if (!output) return nullptr;
        auto notes = std::make_unique<WaylandNotePanel>(*self->display_, output, screen, *self->loop_, scene, audio,
                                                        bottomInset);
        const std::uint32_t number = screen.displayNumber;
        WaylandNotePanel* raw = notes.get();
        self->notes_[number] = raw;
        notes->onGone = [weak, number, raw] {
            auto owner = weak.lock();
            if (!owner) return;
            auto found = (*owner)->notes_.find(number);
            if (found != (*owner)->notes_.end() && found->second == raw) (*owner)->notes_.erase(found);
        };
        return notes;
    };
    desktop->controller_ = std::make_unique<WallpaperController>(
        settings, std::move(services), WallpaperController::Options{.previewOnly = options.previewOnly});
    desktop->socket_ = options.socket;
    desktop->onSessionEnded_ = std::move(options.onSessionEnded);
    desktop->pump_ = std::make_unique<platform::WaylandEventPump>(*desktop->display_, [weak] {
        // Out of the pump's own call, the hosts and their surfaces go.
        if (auto owner = weak.lock()) (*owner)->loop_->post([weak] {
            if (auto again = weak.lock()) (*again)->connectionLost();
        });
    });
    return desktop;
}

platform::Result<std::shared_ptr<WallpaperController>> WaylandWallpaperDesktop::makeController(
    scene::Settings& settings, Options options) {
    return WallpaperController::heldBy(make(settings, std::move(options)));
}

WaylandWallpaperDesktop::~WaylandWallpaperDesktop() {
    self_.reset();
    if (controller_) controller_->stop();
    controller_.reset();
    surfaces_.clear();
    panels_.clear();
    rings_.clear();
    notes_.clear();
    bakery_.reset();
    screens_.reset();
    pump_.reset();
    gpu_.reset();
    probe_.reset();
}

wl_output* WaylandWallpaperDesktop::outputFor(const ScreenInfo& screen) const {
    for (const auto& described : display_->outputs()) {
        if (described.name == screen.name || "wayland-" + std::to_string(described.global) == screen.name)
            return display_->output(described.global);
    }
    return nullptr;
}

WaylandNotePanel* WaylandWallpaperDesktop::notePanel(std::uint32_t display) const {
    auto found = notes_.find(display);
    return found == notes_.end() ? nullptr : found->second;
}

WaylandHostSurface* WaylandWallpaperDesktop::surface(std::uint32_t display) const {
    auto found = surfaces_.find(display);
    return found == surfaces_.end() ? nullptr : found->second;
}

void WaylandWallpaperDesktop::fileDragEvent(std::uint32_t display, const platform::WaylandDropEvent& event,
                                            ScreenInfo::Point location) {
    using Kind = platform::WaylandDropEvent::Kind;
    if (!controller_) return;
    // The pointer is the drag's while it lasts: the meadow's surface is under it wherever the drag is over it, which
    // is how the hosts learn that the file is over the desktop and not over a window.
    if (event.kind == Kind::leave) {
        pointer_.reset();
        probe_->setPointerOver(std::nullopt);
    } else {
        pointer_ = location;
        probe_->setPointerOver(display);
    }
    switch (event.kind) {
    case Kind::enter: {
        const auto& files = FileDragWatcher::fileTypes();
        dragOver_ = std::any_of(event.types.begin(), event.types.end(),
                                [&files](const std::string& type) { return files.count(type) > 0; })
                        ? std::optional(display)
                        : std::nullopt;
        // The file comes from a window, not from the meadow: it is carried, never lifted, here.
        if (dragOver_) controller_->fileDragged(FileDragWatcher::Event::carried(location));
        break;
    }
    case Kind::motion:
        if (dragOver_ == display) controller_->fileDragged(FileDragWatcher::Event::carried(location));
        break;
    case Kind::leave:
        // Carried onto a window, where the meadow cannot follow it: a point on no screen tells the hosts it left.
        if (dragOver_ == display) controller_->fileDragged(FileDragWatcher::Event::carried(nowhere));
        dragOver_.reset();
        break;
    case Kind::drop:
        if (dragOver_ == display) controller_->fileDragged(FileDragWatcher::Event::dropped(location));
        dragOver_.reset();
        break;
    }
}

void WaylandWallpaperDesktop::connectionLost() {
    if (controller_) controller_->stop();
    if (onLost) {
        auto call = onLost;
        call();
    }
    judgeLoss(0);
}

void WaylandWallpaperDesktop::judgeLoss(int attempt) {
    // A compositor that ended took the session with it (a logout, swaymsg exit): a normal end, said as one. One that
    // still listens closed only this connection, for a fault of ours. A compositor on its way out lets its clients
    // go a moment before it closes its socket, so the socket is looked at for a little while, from the loop.
    constexpr int attempts = 20;
    constexpr double interval = 0.1;
    if (platform::WaylandDisplay::compositorGone(socket_)) {
        sessionEnded_ = true;
        platform::logInfo("desktop", "The Wayland compositor ended, and the desktop session with it");
        if (onSessionEnded_) {
            auto call = onSessionEnded_;
            call();
        }
        return;
    }
    if (attempt + 1 < attempts) {
        std::weak_ptr<WaylandWallpaperDesktop*> weak = self_;
        loop_->after(interval, [weak, attempt] {
            if (auto owner = weak.lock()) (*owner)->judgeLoss(attempt + 1);
        });
        return;
    }
    platform::logError("desktop", "The Wayland compositor closed the meadow's connection; the desktop meadow stops, "
                                  "the program keeps running");
}

void WaylandWallpaperDesktop::showMeadowCursor(std::uint32_t display) {
    WaylandHostSurface* meadow = surface(display);
    auto panel = panels_.find(display);
    if (!meadow) return;
    const WaylandPointerPanel::Look look =
        panel == panels_.end() ? WaylandPointerPanel::Look::arrow : panel->second->look();
    switch (look) {
    case WaylandPointerPanel::Look::openHand:
        display_->setCursor(meadow->surface().surface(), WaylandHandCursor::openHand());
        break;
    case WaylandPointerPanel::Look::closedHand:
        display_->setCursor(meadow->surface().surface(), WaylandHandCursor::closedHand());
        break;
    case WaylandPointerPanel::Look::arrow:
        display_->setCursor(meadow->surface().surface(), platform::WaylandCursor::arrow());
        break;
    }
}

void WaylandWallpaperDesktop::pointerEvent(std::uint32_t display, const platform::WaylandPointerEvent& event,
                                           ScreenInfo::Point location) {
    using Kind = platform::WaylandPointerEvent::Kind;
    // An open ring that catches clicks takes the presses beside it too, as a click elsewhere closes it.
    auto ring = rings_.find(display);
    if (ring != rings_.end() && ring->second->isVisible() && ring->second->catchesClicks() &&
        event.kind != Kind::leave) {
        pointer_ = location;
        ring->second->pointerElsewhere(event, location);
        return;
    }
    auto panel = panels_.find(display);
    WaylandPointerPanel* target = panel == panels_.end() ? nullptr : panel->second;
    switch (event.kind) {
    case Kind::enter:
    case Kind::motion:
        pointer_ = location;
        probe_->setPointerOver(display);
        if (target) target->moved(location);
        break;
    case Kind::press:
        if (target && event.button == primaryButton) target->pressed(location);
        break;
    case Kind::release:
        if (target && event.button == primaryButton) target->released(location);
        break;
    case Kind::leave:
        pointer_.reset();
        probe_->setPointerOver(std::nullopt);
        break;
    }
}

} // namespace fernlow::wallpaper
