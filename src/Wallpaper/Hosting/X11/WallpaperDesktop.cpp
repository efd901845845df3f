/*
 * Builds the desktop meadow's services in order of dependence, hands them to one
 * WallpaperController, and takes them down again. The run loop comes first, then the probe, drag
 * input, GPU, events, screens and bakery, and last the controller and the workspace watch. The
 * controller gets plain pointers to most of them, so the desktop must outlive it. Windows, notes
 * and ring panels are made later, through callbacks that look up the Qt screen when they need one.
 */
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include "Platform/DBus/SystemEventsDBus.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Log.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Platform/X11/DragInputX11.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/Hosting/X11/QtGlContext.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Notes/DesktopNotes.h"
#include "Wallpaper/Hosting/X11/QtScreenWindow.h"
#include "Wallpaper/Pacing/ProcessorTime.h"
#include "Wallpaper/Pacing/X11WorkspaceWatch.h"
#include "Wallpaper/Ring/SheepRingPanel.h"

#include <QApplication>

#include <QScreen>

namespace fernlow::wallpaper {

using platform::Error;

// Each early return drops the half-built desktop, so the destructor has to cope with members that
// were never set.
platform::Result<std::shared_ptr<WallpaperDesktop>> WallpaperDesktop::make(scene::Settings& settings,
                                                                           Options options) {
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<WallpaperDesktop> desktop(new WallpaperDesktop());
    if (platform::RunLoop::hasMain()) {
        desktop->loop_ = &platform::RunLoop::main();
    } else {
        // ownLoop_ is declared ahead of everything that uses the loop, so it is destroyed after
        // all of them.
        desktop->ownLoop_ = std::make_unique<platform::QtRunLoop>();
        desktop->loop_ = desktop->ownLoop_.get();
    }

    auto probe = platform::DesktopProbeX11::open();
    if (!probe) return Error("The desktop meadow needs an X11 session: " + probe.error().message);
    desktop->probe_ = std::move(probe).value();
    // Without drag input the meadow simply does not notice desktop files.
    if (auto drags = platform::DragInputX11::open(*desktop->loop_)) {
        desktop->drags_ = std::move(drags).value();
    } else {
        platform::logWarning("desktop", drags.error().message);
    }

    auto context = QtGlContext::create();
    if (!context) return context.error();
    // Taken before the move below gives the context away. makeSurface needs it as a QtGlContext,
    // and the pointer is not an owning one.
    desktop->context_ = context.value().get();
    auto gpu = render::GPU::adopt(std::move(context).value());
    if (!gpu) return gpu.error();
    desktop->gpu_ = std::move(gpu).value();

    platform::SystemEvents* events = options.systemEvents;
    if (!events) {
        desktop->ownEvents_ = std::make_unique<platform::SystemEventsDBus>();
        events = desktop->ownEvents_.get();
    }
    desktop->screens_ = std::make_unique<QtScreenList>(*desktop->loop_);
    desktop->bakery_ = std::make_unique<GpuMeadowBakery>(desktop->gpu_, *desktop->loop_);

    // The callbacks capture a plain pointer: a shared_ptr would form a cycle from desktop to
    // controller and back, and neither would ever be freed.
    WallpaperDesktop* self = desktop.get();
    WallpaperController::Services services;
    services.loop = desktop->loop_;
    services.screens = desktop->screens_.get();
    services.system = events;
    services.probe = desktop->probe_.get();
    // Null when drag input could not be opened above.
    services.drags = desktop->drags_.get();
    services.usage = options.usage;
    services.hosts.reports = options.reports;
    services.gpu = desktop->gpu_;
    desktop->background_ = platform::DesktopBackground::system();
    services.background = desktop->background_.get();
    services.hosts.bakery = desktop->bakery_.get();
    services.hosts.pointerLocation = [] { return std::optional(QtScreenList::pointerLocation()); };
    services.hosts.processorSeconds = processorSeconds;
    services.hosts.makeSurface = [self](const ScreenInfo& screen,
                                        const render::BakeSettings& size) -> std::unique_ptr<HostSurface> {
        // The screen is looked up at the time of the call, since the layout may have changed since
        // the desktop was made. A surface cannot do without its screen, so a missing one is fatal,
        // while the notes below just return null.
        QScreen* qscreen = self->screens_->screen(screen.displayNumber);
        if (!qscreen) platform::fatal("no Qt screen for the display of " + screen.name);
        return std::make_unique<QtScreenWindow>(self->gpu_, *self->context_, *qscreen, screen, size);
    };
    services.hosts.makeNotes = [self](scene::PastureControls& scene, NoteAudio& audio, const ScreenInfo& screen,
                                      int bottomInset) -> std::unique_ptr<InlineNotes> {
        QScreen* qscreen = self->screens_->screen(screen.displayNumber);
        if (!qscreen) return nullptr;
        return std::make_unique<DesktopNotes>(scene, audio, qscreen->geometry(), bottomInset);
    };
    // The ring is a shaped override-redirect window over the screen, a widget, so it needs Qt's widget application.
    services.hosts.makeRingPanel = [](const ScreenInfo& screen) -> std::unique_ptr<RingPanel> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
        return std::make_unique<SheepRingPanel>(screen.frame);
    };
    desktop->controller_ = std::make_unique<WallpaperController>(
        settings, std::move(services), WallpaperController::Options{.previewOnly = options.previewOnly, .noDesktopLayer = options.noDesktopLayer});
    // Made last, because its callback uses controller_ without a check.
    desktop->workspace_ = std::make_unique<X11WorkspaceWatch>(*desktop->loop_, [self] {
        self->controller_->workspaceChanged();
    });
    return desktop;
}

platform::Result<std::shared_ptr<WallpaperController>> WallpaperDesktop::makeController(scene::Settings& settings,
                                                                                         Options options) {
    // A failure of make goes into heldBy as it is, like a finished desktop; nothing is unpacked
    // here.
    return WallpaperController::heldBy(make(settings, options));
}

WallpaperDesktop::~WallpaperDesktop() {
    // The watch and the controller go first: they hold on to everything below them.
    workspace_.reset();
    // controller_ is null when make gave up before creating it.
    if (controller_) controller_->stop();
    controller_.reset();
    // The remaining members follow in reverse order of declaration after this body, so the GPU,
    // the system events and an own run loop are still there while the bakery and the screens go.
    bakery_.reset();
    screens_.reset();
}

} // namespace fernlow::wallpaper
