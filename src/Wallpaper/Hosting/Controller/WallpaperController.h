#pragma once

#include "Platform/DesktopProbe.h"
#include "Platform/DragInput.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"
#include "Platform/SystemEvents.h"
#include "Render/Gpu/GPU.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "SceneBase/Quality.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Wallpaper/DesktopFiles/FileDragWatcher.h"
#include "Wallpaper/DesktopPicture/DesktopPicture.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"
#include "Wallpaper/Hosting/Screen/HostEnvironment.h"
#include "Wallpaper/Hosting/Screen/SceneSource.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"
#include "Wallpaper/Pacing/PaceRule.h"
#include "Wallpaper/Pointer/PointerTracker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fernlow::wallpaper {

// The one owner of the desktop meadow: a screen host per connected screen, kept in step with the screens, and once a
// second and on every change of the system's state the decision, per screen, whether its meadow runs, trickles at
// 12 frames per second or stops. It keeps the usage accounting ticking and offers the main window its preview size,
// quality and a ready scene. Made once at start-up, started, and stopped at quit; main thread only.
//
// While every screen is stopped (paused, asleep, locked, switched out, or covered by other windows) nothing is drawn
// and the only timer left is the evaluation's own: a live wallpaper must cost nothing behind windows.
class WallpaperController {
public:
    using Point = ScreenInfo::Point;

    struct Options {
        // "--preview-only": the meadow shows in the main window only until the user applies it.
        bool previewOnly = false;
        // The desktop has no place behind its windows for the meadow (a Wayland compositor without the layer
        // shell, whose XWayland windows it stacks as ordinary windows): the meadow shows in the main window only,
        // and applying it does not put it on the desktop.
        bool noDesktopLayer = false;
    };

    // What the controller stands on; everything outlives it.
    struct Services {
        platform::RunLoop* loop = nullptr;
        ScreenList* screens = nullptr;
        platform::SystemEvents* system = nullptr;
        platform::DesktopProbe* probe = nullptr;
        // WallpaperUsage::shared() unless set.
        scene::WallpaperUsage* usage = nullptr;
        // The GPU context every host and the preview draw with; handed on in scene sources.
        std::shared_ptr<const render::GPU> gpu;
        // How hosts are made; the controller adds its bake queue, its coverage and the screen list.
        HostEnvironment hosts;
        // The click-catching panel of a host's screen; none when it cannot be made. Without a maker, a session
        // probed through X11 gets input-only X11 panels, and any other gets none.
        std::function<std::unique_ptr<PointerTracker::Panel>(const ScreenInfo& screen)> makeProxy;
        // The desktop's own background, which the follow mode sets; without one the mode cannot set anything.
        platform::DesktopBackground* background = nullptr;
        // The button and drag selection through which desktop file drags are noticed; none watches no drags.
        platform::DragInput* drags = nullptr;
    };

    // The preview size when there is no screen at all.
    static constexpr scene::float2 fallbackPreviewSize{1440, 900};
    // Pointer moves reach the hosts at most this often.
    static constexpr double pointerInterval = 1.0 / 60;

    WallpaperController(scene::Settings& settings, Services services, Options options);
    WallpaperController(scene::Settings& settings, Services services)
        : WallpaperController(settings, std::move(services), Options()) {}
    ~WallpaperController();
    WallpaperController(const WallpaperController&) = delete;
    WallpaperController& operator=(const WallpaperController&) = delete;

    // The controller of a desktop just put together (or the error that kept it from being made), as a pointer that
    // owns the whole desktop: the program holds only the controller, and everything the controller stands on (its
    // screens, surfaces, GPU and bakery, which the desktop owns) lives exactly as long as that pointer.
    template <class Desktop>
    static platform::Result<std::shared_ptr<WallpaperController>> heldBy(
        platform::Result<std::shared_ptr<Desktop>> made) {
        if (!made) return made.error();
        std::shared_ptr<Desktop> desktop = std::move(made).value();
        WallpaperController& controller = desktop->controller();
        return std::shared_ptr<WallpaperController>(std::move(desktop), &controller);
    }

    // Synchronises the screens, starts observing the system and the evaluation timer, and evaluates once.
    void start();
    // Tears everything down: the accounting gets its last interval, observers and timers go, hosts are torn down
    // and the desktop pictures the stills replaced are put back.
    void stop();
    bool isStarted() const { return started_; }

    // The running rule, each screen's pace, the note-audio owner, the accounting and the input watchers.
    void evaluate();

    // A theme equal to the current one changes nothing. Between two themes of the same lens the hosts switch in
    // place; otherwise they are rebuilt.
    void setTheme(const scene::Theme& theme, const std::optional<SceneSource>& prepared);
    // Leaves window-only mode and shows the meadow on the desktop.
    void activateDesktop(const std::optional<SceneSource>& prepared);
    void setDesktopFollows(bool follows);
    // Opens a handwritten note on the screen under the pointer; false when none opens.
    bool writeNoteOnDesktop();
    void resetFlocks();
    void updateCompanion();
    std::optional<scene::SheepLook> localLook() const { return settings_.sheepLook(); }

    // The main window's preview: the main screen's size, the quality, the main screen's ready meadow, and the
    // smallest bake progress among the hosts still baking.
    scene::float2 previewSize() const;
    scene::Quality previewQuality() const { return settings_.quality(); }
    std::optional<SceneSource> previewSource() const;
    std::optional<float> bakeProgress() const;

    // A pointer move in screen points from a global pointer monitor; forwarded to every host at most every 1/60 s
    // while the monitor is wanted.
    void pointerMoved(Point location);
    // The frontmost window or the desktop's workspace changed: windows move, so evaluate now and once more when they
    // have settled.
    void workspaceChanged();

    std::function<void()> onStatusChange;
    std::function<void()> onAnimalTouch;
    // The friends online now, for the companion-day record.
    std::function<std::set<std::string>()> onlineCompanions;
    // Told of each sample given to the companion-day record (one per evaluation and a last one at stop): whether
    // the meadow showed, the friends online, the wall-clock date and the system uptime.
    std::function<void(bool active, const std::set<std::string>& online, double date, double uptime)>
        onCompanionSample;

    // The state, for the application, tests and measurements.
    const scene::Theme& theme() const { return theme_; }
    bool windowOnly() const { return windowOnly_; }
    bool screensAsleep() const { return screensAsleep_; }
    bool sessionActive() const { return sessionActive_; }
    bool locked() const { return locked_; }
    const std::map<std::uint32_t, std::shared_ptr<ScreenHost>>& hosts() const { return hosts_; }
    // What the hosts' pasture scenes tell the pasture hub, for other stages that show the same meadow; may be none.
    const std::shared_ptr<scene::PastureReports>& sceneReports() const { return hostEnvironment_.reports; }
    // Whether desktop file drags and the pointer would be watched now.
    bool watchesFileDrags() const { return watchFileDrags_; }
    bool monitorsPointer() const { return monitorPointer_; }
    // The watcher of desktop file drags, when the services have drag input.
    const FileDragWatcher* fileDrags() const { return fileDrags_.get(); }
    // Hands a desktop file drag to every host; each decides whether it is on its meadow. The watcher calls it, and
    // so does a desktop that is itself the drop target of other programs' drags (a Wayland background layer).
    void fileDragged(const FileDragWatcher::Event& event);
    DesktopCoverage& coverage() { return coverage_; }
    const BakeQueue& bakeQueue() const { return bakeQueue_; }
    const DesktopPicture& desktopPicture() const { return desktop_; }
    const std::shared_ptr<const render::GPU>& gpu() const { return services_.gpu; }

private:
    void syncScreens();
    void observe(platform::SystemEvents::Event event);
    void account(bool showing, bool countsOnline);
    void statusChanged();
    // Installs or removes the pointer monitor that forwards moves to the hosts.
    void setMonitorPointer(bool monitor);
    // Runs the task later unless the controller is gone by then.
    void later(double seconds, std::function<void()> task);

    scene::Settings& settings_;
    Services services_;
    scene::WallpaperUsage& usage_;
    DesktopCoverage coverage_;
    BakeQueue bakeQueue_;
    HostEnvironment hostEnvironment_;
    scene::Theme theme_;
    bool windowOnly_;
    const bool noDesktopLayer_;
    std::map<std::uint32_t, std::shared_ptr<ScreenHost>> hosts_;
    platform::MemoryDesktopBackground noBackground_{false};
    DesktopPicture desktop_;
    std::optional<platform::SystemEvents::ObserverId> systemObserver_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    bool screensAsleep_ = false;
    bool sessionActive_ = true;
    bool locked_ = false;
    bool watchFileDrags_ = false;
    bool monitorPointer_ = false;
    double lastMonitorEvent_ = 0;
    platform::RunLoop::TimerId pointerTimer_ = platform::RunLoop::noTimer;
    std::optional<Point> lastMonitored_;
    bool started_ = false;
    std::unique_ptr<FileDragWatcher> fileDrags_;
    // Closures handed to the run loop and the hosts hold this weakly, and do nothing once the controller is gone.
    std::shared_ptr<WallpaperController*> self_ = std::make_shared<WallpaperController*>(this);
};

} // namespace fernlow::wallpaper
