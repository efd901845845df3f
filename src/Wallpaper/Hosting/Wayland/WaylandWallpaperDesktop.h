#pragma once

#include "Platform/DesktopBackground.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"
#include "Platform/SystemEvents.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandEventPump.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Render/Gpu/GPU.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"
#include "Wallpaper/Hosting/Wayland/WaylandDesktopProbe.h"
#include "Wallpaper/Hosting/Wayland/WaylandSurfaceRole.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::wallpaper {

class GpuMeadowBakery;
class WaylandGlContext;
class WaylandHostSurface;
class WaylandPointerPanel;
class WaylandNotePanel;
class WaylandRingPanel;
class WaylandScreenList;

// The desktop meadow of a Wayland session, put together: the hosting's own connection to the compositor and its
// event pump, the GPU context on EGL's Wayland platform, the compositor's outputs as screens, the frame-callback
// probe, the system's events over D-Bus, the plate cache and baker, and the wallpaper controller over all of them.
// Each screen's host is a surface of the connection with the role the role maker gives it; its pointer events are the
// hover, presses and drags of the meadow, and it is the drop target of files that other programs drag onto it; the
// sheep ring and the note are surfaces of the overlay layer. A lost connection stops the controller. Needs the main run loop of a Qt event loop and a QApplication; main thread only.
class WaylandWallpaperDesktop {
public:
    using RoleMaker =
        std::function<std::unique_ptr<WaylandSurfaceRole>(platform::WaylandSurface& surface, const ScreenInfo& screen)>;

    struct Options {
        bool previewOnly = false;
        platform::SystemEvents* systemEvents = nullptr;
        scene::WallpaperUsage* usage = nullptr;
        // What the desktop's pasture scenes tell the pasture hub.
        std::shared_ptr<scene::PastureReports> reports;
        // The compositor's socket; $WAYLAND_DISPLAY's when empty.
        std::string socket;
        // What shows a host's surface behind the windows: a layer surface on the background layer of its output
        // unless given.
        RoleMaker makeRole;
        // Called from the main loop once the compositor itself has ended (the session is over), after the
        // controller stopped; the program then quits as at a logout. Not called when the compositor only closed
        // the hosting's connection.
        std::function<void()> onSessionEnded;
    };

    // Fails when no compositor answers, it offers no surfaces or (without a role maker) no background layer, or no
    // OpenGL 4.5 context can be had on it; the message says which.
    static platform::Result<std::shared_ptr<WaylandWallpaperDesktop>> make(scene::Settings& settings, Options options);
    // The controller alone, keeping everything it stands on alive for as long as it is held.
    static platform::Result<std::shared_ptr<WallpaperController>> makeController(scene::Settings& settings,
                                                                                 Options options);

    ~WaylandWallpaperDesktop();
    WaylandWallpaperDesktop(const WaylandWallpaperDesktop&) = delete;
    WaylandWallpaperDesktop& operator=(const WaylandWallpaperDesktop&) = delete;

    WallpaperController& controller() const { return *controller_; }
    const std::shared_ptr<render::GPU>& gpu() const { return gpu_; }
    platform::WaylandDisplay& display() const { return *display_; }
    WaylandDesktopProbe& probe() const { return *probe_; }
    // A screen's host surface, or null.
    WaylandHostSurface* surface(std::uint32_t display) const;
    // Called once, after the compositor closed the connection (it ended, or ended the program's connection for a
    // fault) and the controller stopped. A controller started again after that draws nothing and does no harm.
    std::function<void()> onLost;

    // Whether the connection was lost because the compositor ended.
    bool sessionEnded() const { return sessionEnded_; }

    // The note open on a screen, or null.
    WaylandNotePanel* notePanel(std::uint32_t display) const;
    // The pointer in screen points, while it is over one of the hosts' surfaces.
    std::optional<ScreenInfo::Point> pointer() const { return pointer_; }

private:
    WaylandWallpaperDesktop() = default;
    void pointerEvent(std::uint32_t display, const platform::WaylandPointerEvent& event, ScreenInfo::Point location);
    void connectionLost();
    // Tells a compositor that ended from one that only closed the connection.
    void judgeLoss(int attempt);
    // Another program's drag over a host's surface.
    void fileDragEvent(std::uint32_t display, const platform::WaylandDropEvent& event, ScreenInfo::Point location);
    // The hand over something to pick up, the closed hand while it is held, the arrow elsewhere.
    void showMeadowCursor(std::uint32_t display);
    // The wl_output of a screen; null when it is gone.
    wl_output* outputFor(const ScreenInfo& screen) const;

    platform::RunLoop* loop_ = nullptr;
    std::unique_ptr<platform::RunLoop> ownLoop_;
    std::unique_ptr<platform::WaylandDisplay> display_;
    std::unique_ptr<platform::WaylandEventPump> pump_;
    WaylandGlContext* context_ = nullptr;
    std::shared_ptr<render::GPU> gpu_;
    std::unique_ptr<WaylandDesktopProbe> probe_;
    std::unique_ptr<platform::SystemEvents> ownEvents_;
    std::unique_ptr<WaylandScreenList> screens_;
    std::unique_ptr<GpuMeadowBakery> bakery_;
    std::unique_ptr<platform::DesktopBackground> background_;
    std::unique_ptr<WallpaperController> controller_;
    RoleMaker makeRole_;
    std::string socket_;
    std::function<void()> onSessionEnded_;
    bool sessionEnded_ = false;
    std::map<std::uint32_t, WaylandHostSurface*> surfaces_;
    std::map<std::uint32_t, WaylandPointerPanel*> panels_;
    std::map<std::uint32_t, WaylandRingPanel*> rings_;
    std::map<std::uint32_t, WaylandNotePanel*> notes_;
    std::optional<ScreenInfo::Point> pointer_;
    // The screen whose meadow a dragged file is over.
    std::optional<std::uint32_t> dragOver_;
    std::shared_ptr<WaylandWallpaperDesktop*> self_ = std::make_shared<WaylandWallpaperDesktop*>(this);
};

} // namespace fernlow::wallpaper
