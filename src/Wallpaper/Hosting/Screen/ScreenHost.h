#pragma once

#include "Platform/RunLoop.h"
#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/Meadow.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/LiveScene.h"
#include "Wallpaper/Hosting/Screen/FrameClock.h"
#include "Wallpaper/Hosting/Screen/HostEnvironment.h"
#include "Wallpaper/Hosting/Screen/HostSurface.h"
#include "Wallpaper/Notes/InlineNotes.h"
#include "Wallpaper/Bake/MeadowBake.h"
#include "Wallpaper/NoteSounds/NoteAudio.h"
#include "Wallpaper/Pacing/Pace.h"
#include "Wallpaper/Pacing/RendererPace.h"
#include "Wallpaper/Pointer/PointerTracker.h"
#include "Wallpaper/Ring/RingPanel.h"
#include "Wallpaper/Ring/SheepRing.h"
#include "Wallpaper/Hosting/Screen/SceneSource.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Hosting/Screen/WindowFade.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {
class PastureControls;
}

namespace fernlow::platform {
class SerialQueue;
}

namespace fernlow::wallpaper {

class LabelPanel;

// The live meadow behind the desktop icons of one screen: its window at the desktop layer (which lets the pointer
// pass), the scene of that screen, the frame clock that paces it and the baked meadow it is drawn over. The
// wallpaper controller makes one per screen, sets its pace and interaction, and tears it down; nothing else calls
// it. Main thread only.
//
// A host starts with its window at alpha 0 and no meadow. It takes its meadow from the plate cache, or shows a
// borrowed draft while it waits in the shared bake queue and bakes; the first meadow installed makes the frame clock
// and fades the window in. From then on every tick runs the frame road: the skip and stall rules, the pointer, the
// pasture snapshot, the scene's sub-steps, and the frame composed over the meadow into the next drawable.
//
// Every closure the host hands out (to the clock, the scene, the bake, timers) holds it weakly and does nothing once
// it is gone, which is why hosts live in shared pointers.
class ScreenHost : public std::enable_shared_from_this<ScreenHost> {
public:
    using Point = ScreenInfo::Point;

    // The longer side of a drawable never exceeds this many pixels; the window scales the drawable up.
    static constexpr double maxDrawablePixels = 3840;
    // A tick sooner than this many frame intervals after the last drawn frame is dropped.
    static constexpr double skipIntervals = 0.6;
    // The first frame after a reveal or a resume steps this long, not the length of the pause.
    static constexpr double firstStep = 1.0 / 60;
    // A frame never simulates more than this, in sub-steps of at most 1/30 s.
    static constexpr double maxFrameStep = 0.25;
    static constexpr double subStepsPerSecond = 30;
    // A drawable that takes longer than this to come counts as a stall.
    static constexpr double slowDrawable = 0.25;
    // The hold-back after a stall doubles from the first to the last.
    static constexpr double firstStallBackoff = 1;
    static constexpr double maxStallBackoff = 15;
    // Seconds from a bake pass's completion to the next pass, so the live frames of every screen keep running.
    static constexpr double passGap = 0.006;
    // The most frames a second of a draft shown while its bake runs: the draft's frames and the bake share one
    // software rasteriser, and every frame not drawn brings the finished meadow sooner.
    static constexpr int bakingFramesPerSecond = 5;
    // Seconds before a pass that the GPU could not take is tried again.
    static constexpr double passRetry = 1;
    // Seconds before a bake that the memory did not allow is planned again.
    static constexpr double memoryRetry = 30;
    // Idle seconds after which nobody counts as being at the computer.
    static constexpr double presenceWindow = 120;

    // The meadow a host shows and the size it was baked for.
    struct ReadyMeadow {
        render::Meadow meadow;
        scene::float2 size;
    };

    // A host for the screen. Unless window-only, its window is ordered front (still at alpha 0) and the meadow is
    // prepared at once.
    static std::shared_ptr<ScreenHost> make(const HostEnvironment& environment, const ScreenInfo& screen,
                                            const scene::Theme& theme, bool windowOnly,
                                            const std::optional<scene::SheepLook>& look);
    // The identity of a screen's configuration: its frame and scale, "(0.0, 0.0, 1440.0, 900.0)@2.0". A host is
    // rebuilt when it changes.
    static std::string signature(const ScreenInfo& screen);
    // Pixels per point of the drawable: the screen's scale, lowered so the longer side stays within 3840 pixels.
    static float pixelScale(const ScreenInfo& screen);
    // The drawable and bake size of a screen, with the default bake settings.
    static render::BakeSettings bakeSettings(const ScreenInfo& screen);
    // The passes of a desktop bake when not the baker's own number: fewer where a rougher meadow soon will do (the
    // tests that start whole programs on a software renderer).
    static inline std::optional<int> bakePasses;

    ~ScreenHost();
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    const ScreenInfo& screen() const { return screen_; }
    std::uint32_t displayID() const { return screen_.displayNumber; }
    const std::string& signature() const { return signature_; }

    // Applied when it differs from the current one (once the frame clock exists).
    Pace pace() const { return pace_; }
    void setPace(Pace pace);
    // What other windows leave seen of the screen, in its points (origin top left, y down), as the coverage probe
    // measured it; a trickling meadow composes and presents only that part.
    void setUncovered(std::vector<ScreenInfo::Rect> uncovered);
    // Whether pointer and file input reach the scene.
    bool interactive() const { return interactive_; }
    void setInteractive(bool interactive);
    // Whether this host plays the note sounds; the controller gives them to one host at a time.
    bool ownsNoteAudio() const { return ownsNoteAudio_; }
    void setOwnsNoteAudio(bool owns) { ownsNoteAudio_ = owns; }

    // Set by the controller; each holds the controller weakly.
    std::function<void(const std::filesystem::path& still)> onStill;
    std::function<void()> onBakeProgress;
    std::function<void()> onAnimalTouch;
    // A press on the meadow that the scene took, through the click-catching panel.
    std::function<void()> onClick;

    // The click-catching panel kept over the hovered target. A host without one still follows the pointer, but
    // catches no clicks.
    void setProxy(std::unique_ptr<PointerTracker::Panel> proxy);
    const PointerTracker::Panel* proxy() const { return proxy_.get(); }

    // 0 while waiting in the bake queue, the bake's fraction while baking, none otherwise.
    std::optional<float> bakeProgress() const { return bakeProgress_; }

    // Tears the host down for good: no more frames, bakes or timers, window ordered out.
    void invalidate();
    bool isValid() const { return !invalidated_; }
    // A fresh scene with the user's look; it gets the pasture snapshot on its next frame.
    void resetFlock(const std::optional<scene::SheepLook>& look);
    // Gives the scene the user's new look.
    void updateCompanion(const std::optional<scene::SheepLook>& look);

    // A pointer move in screen points, from the frame's poll or the controller's forwarding.
    void pointerMoved(Point location, double now);
    // Hover, the click-catching panel, and press, drag and release through it.
    const PointerTracker& pointer() const { return pointer_; }

    // Leaves window-only mode: prepares the meadow, orders the window front and reveals it once a meadow is there.
    void showOnDesktop(const std::optional<SceneSource>& prepared);
    // Changes the theme without rebuilding the host; the old theme shows until the new meadow is installed.
    void switchWeather(const scene::Theme& theme, const std::optional<SceneSource>& prepared);
    bool hasMeadow() const { return meadow_.has_value(); }
    // The installed meadow and the scene size; none while a theme change is pending or before any meadow.
    std::optional<ReadyMeadow> sceneSource() const;

    // Seconds after the reveal before the first still, and between tries while the scene is busy.
    static constexpr double stillDelay = 1.5;
    static constexpr double stillRetry = 2;
    // Makes the still of this screen's meadow for the desktop background, or reports the one already on disk,
    // through onStill. Nothing while the follow mode is off, before the reveal, or while the meadow is a draft; a
    // dragging or lively scene postpones it.
    void makeStill();
    // Blocks until the stills being encoded are written (tests).
    void waitForStills();
    // A desktop file lifted, carried and dropped anywhere on the desktop, in screen points; each host decides
    // whether it concerns its meadow (on its screen, over the desktop itself) and tells its scene.
    void fileLifted(Point from);
    void fileCarried(Point to, double now);
    void fileDropped(Point at);
    // The user-defaults key of the resting files of a screen size, "files.1440x900"; screens of one size share it.
    static std::string filesKey(scene::float2 size);
    // The stored resting files of a screen size as scene points; empty when missing or malformed.
    static std::vector<scene::float2> rememberedFiles(scene::float2 size,
                                                      const platform::Defaults& defaults = platform::Defaults::standard());
    bool isFileInside() const { return fileInside_; }
    // The drag of a file this meadow carries ended unseen (the watcher stopped, the host stopped taking files):
    // the scene hears a drop of nothing, as when the file leaves.
    void fileAbandoned();

    // Asks for a note on this screen: true when it opens now or as soon as the scene is free for it (no visit at
    // the glass, no friend's visit waiting). Refused on a window-only, stopped, unrevealed or non-interactive host.
    bool writeNote();
    bool isWritingNote() const { return notes_ != nullptr; }
    bool notePending() const { return pendingWrite_; }

    // The frame clock's target: renders a frame at the media time now, under the skip and stall rules.
    void tick(double now);

    // What the host is doing, for the controller, tests and measurements.
    const scene::Theme& theme() const { return theme_; }
    const std::optional<scene::Theme>& pendingWeather() const { return pendingWeather_; }
    bool windowOnly() const { return windowOnly_; }
    bool isRevealed() const { return revealed_; }
    bool isDraft() const { return isDraft_; }
    bool isBaking() const { return bake_ != nullptr; }
    scene::float2 pointSize() const { return pointSize_; }
    float drawableScale() const { return pixelScale_; }
    const render::BakeSettings& drawableSize() const { return bakeSettings_; }
    int appliedFPS() const { return appliedFPS_; }
    // Processor seconds of the whole process over each frame, as the pace judges them; none without processor time.
    std::optional<double> frameCost() { return rendererPace_.coreSecondsPerFrame(mediaNow()); }
    double stallBackoff() const { return stallBackoff_; }
    double stalledUntil() const { return stalledUntil_; }
    double activeUntil() const { return activeUntil_; }
    const std::optional<Point>& lastPointer() const { return pointer_.lastPointer(); }
    // The frame clock once the meadow has been revealed.
    const FrameClock* frameClock() const { return clock_.get(); }
    scene::LiveScene& scene() const { return *sim_; }
    HostSurface& surface() const { return *surface_; }
    const NoteAudio& noteAudio() const { return noteAudio_; }
    // The names, dew lines and bubbles over this screen's scene; made on first use, in a widget application only.
    const LabelPanel* labelPanel() const { return labelPanel_.get(); }
    // Frames presented, and scene sub-steps taken, since creation.
    long framesDrawn() const { return framesDrawn_; }
    long stepsTaken() const { return stepsTaken_; }

private:
    friend class BakeQueue;

    ScreenHost(const HostEnvironment& environment, const ScreenInfo& screen, const scene::Theme& theme,
               bool windowOnly);
    void create(const std::optional<scene::SheepLook>& look);

    // The pasture scene's own controls, or none while another kind of scene shows.
    scene::PastureControls* pastureControls() const;
    void makeScene(std::uint64_t seed, const std::optional<scene::SheepLook>& look);
    void watchSeen();
    PointerTracker::Host pointerHost();
    bool isPrimary() const;
    double mediaNow() const;

    // The frame road.
    void applyPace();
    void applyDrawRegion();
    void updateFrameRate(double now);
    void renderFrame(double now, bool force);
    void placeLabels();
    void hideLabels();

    // The meadow.
    const scene::Theme& themeToBake() const;
    void prepareMeadow(const std::optional<SceneSource>& draft);
    void beginBake();
    void bakeNextPass();
    // The bake did passes: its progress, and a draft for a screen with nothing to show.
    void bakeAdvanced();
    // Stores, installs and reports the bake just completed.
    void finishBake();
    void leaveBakeQueue();
    void stillAfter(double seconds);
    void cancelBake();
    void install(const render::Meadow& meadow, bool draft);
    void reveal();

    // The notes on the desktop (ScreenHostNotes.cpp).
    void endNotes();
    void presentNotesIfReady();
    void notesClosed();
    // Hands the note bar the frame just drawn, when its window cannot be see-through; one read-back at a time.
    void drawBackdrop(const frame::FrameData& frame, const render::Meadow& meadow);

    // The desktop files.
    bool takesFiles() const;
    bool fileOverDesktop(Point p);
    void rememberFiles();

    HostEnvironment env_;
    ScreenInfo screen_;
    std::string signature_;
    std::unique_ptr<HostSurface> surface_;
    std::unique_ptr<FrameClock> clock_;
    std::unique_ptr<scene::LiveScene> sim_;
    scene::Theme theme_;
    std::optional<scene::Theme> pendingWeather_;
    bool windowOnly_;
    scene::float2 pointSize_;
    float pixelScale_;
    render::BakeSettings bakeSettings_;
    std::shared_ptr<MeadowBake> bake_;
    std::optional<render::Meadow> meadow_;
    bool isDraft_ = false;
    bool revealed_ = false;
    double bakeStarted_ = 0;
    std::optional<double> lastStep_;
    std::int64_t circleSeen_ = -1;
    double lastDraw_ = 0;
    int appliedFPS_ = 0;
    double stalledUntil_ = 0;
    double stallBackoff_ = 0;
    double activeUntil_ = 0;
    Pace pace_ = Pace::running(30, 60);
    std::vector<ScreenInfo::Rect> uncovered_;
    RendererPace rendererPace_;
    // A reveal or a new meadow asked for a frame while the one before was still out.
    bool forcedFrameOwed_ = false;
    bool interactive_ = true;
    std::optional<float> bakeProgress_;
    std::unique_ptr<InlineNotes> notes_;
    bool pendingWrite_ = false;
    // Media time of the backdrop read-back under way, if one is.
    std::optional<double> backdropAsked_;
    NoteAudio noteAudio_;
    bool ownsNoteAudio_ = false;
    WindowFade fade_;
    // Declared in this order so that the tracker lets go of the panel before the panel goes.
    std::unique_ptr<PointerTracker::Panel> proxy_;
    PointerTracker pointer_;
    platform::RunLoop::TimerId passRetry_ = platform::RunLoop::noTimer;
    bool invalidated_ = false;
    long framesDrawn_ = 0;
    long stepsTaken_ = 0;
    // Encodes and writes the stills of this host, made when the first is.
    std::unique_ptr<platform::SerialQueue> stillQueue_;
    platform::RunLoop::TimerId stillTimer_ = platform::RunLoop::noTimer;
    std::unique_ptr<LabelPanel> labelPanel_;
    bool fileInside_ = false;
    bool fileOnDesktop_ = false;
    double fileCheckedAt_ = 0;

    // The sheep ring around the scene's menu sheep and the panel it shows in (ScreenHostRing.cpp).
public:
    const SheepRing* ring() const { return ring_.get(); }
    bool ringHeld() const { return ringHeld_; }
    bool pressThrough() const { return pressThrough_; }
    const RingPanel* ringPanel() const { return ringPanelStore_.get(); }
    // Removes the ring at once: the host stops, interaction goes off, a note opens, the flock is reset, the theme
    // changes or the host is torn down.
    void dropRing();

private:
    class TrackerRing;
    // Lets the pointer tracker reach the ring.
    void attachRing();
    void syncRing(bool held);
    RingPanel* ringPanelMade();
    void ringMoved(Point p);
    void ringDown(Point p);
    void ringUp(Point p);
    void ringElsewhere();
    void closeRing();
    void choose(const scene::SheepChoice& choice);
    void ringGone();
    void releaseRingPanel();
    void setRingCursor(RingPanel::Cursor cursor);

    std::unique_ptr<SheepRing> ring_;
    bool ringHeld_ = false;
    std::optional<scene::SheepChoice> ringTap_;
    bool pressThrough_ = false;
    std::unique_ptr<RingPanel> ringPanelStore_;
    platform::RunLoop::TimerId ringPanelHide_ = platform::RunLoop::noTimer;
    std::unique_ptr<PointerTracker::Ring> trackerRing_;
};

} // namespace fernlow::wallpaper
