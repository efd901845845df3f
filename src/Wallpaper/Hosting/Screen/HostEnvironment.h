#pragma once

#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/RunLoop.h"
#include "Render/Bake/BakeSettings.h"
#include "Scene/Live/LiveScene.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Wallpaper/Geometry/ScreenInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace fernlow::scene {
class PastureControls;
class PastureReports;
}

namespace fernlow::wallpaper {

class BakeQueue;
class DesktopCoverage;
class HostSurface;
class InlineNotes;
class LabelPanel;
class NoteAudio;
class MeadowBakery;
class RingPanel;
class ScreenList;

// Everything a screen host draws on besides its own screen: the main run loop and clocks, where meadows come from,
// the shared bake queue, the desktop's coverage, how its window is made, and the pointer and idle time of the
// session. The controller fills one in for all of its hosts; tests fill in stand-ins. Everything named here outlives
// the hosts.
struct HostEnvironment {
    using SurfaceMaker = std::function<std::unique_ptr<HostSurface>(const ScreenInfo& screen,
                                                                    const render::BakeSettings& drawableSize)>;
    using SceneMaker = std::function<std::unique_ptr<scene::LiveScene>(scene::float2 size, const scene::Theme& theme,
                                                                       std::uint64_t seed)>;

    platform::RunLoop* loop = nullptr;
    // The monotonic clock frames are timed by; the run loop's own clock unless set.
    const platform::Clock* media = nullptr;
    // The wall clock of scene seeds and bake times; the run loop's own clock unless set.
    const platform::Clock* wall = nullptr;
    // Seconds of processor time the whole process has used, which the frame rate is held to a budget by; the
    // composition root hands in the process's own (wallpaper::processorSeconds). Unset, frames have no budget.
    std::function<double()> processorSeconds;
    MeadowBakery* bakery = nullptr;
    BakeQueue* bakeQueue = nullptr;
    // The connected screens; the first one is the primary screen, whose host bakes first.
    const ScreenList* screens = nullptr;
    // What other windows hide of the desktop; without it the desktop counts as showing everywhere.
    DesktopCoverage* coverage = nullptr;
    SurfaceMaker makeSurface;
    // The pointer in screen points; none when it cannot be read.
    std::function<std::optional<ScreenInfo::Point>()> pointerLocation;
    // Seconds since the user last touched any input device; none when the system cannot tell.
    std::function<std::optional<double>()> idleSeconds;
    // Whether the desktop background follows the meadow, so that hosts make stills; never unless set.
    std::function<bool()> desktopFollows;
    // makeLiveScene unless set.
    SceneMaker makeScene;
    // What the pasture scenes made by makeLiveScene tell the pasture hub; the composition root hands in the hub's
    // side. Scenes made without it tell no one.
    std::shared_ptr<scene::PastureReports> reports;
    // The note bar over a screen's scene, with the room kept free at its bottom; without it no note opens.
    using NotesMaker = std::function<std::unique_ptr<InlineNotes>(scene::PastureControls& scene, NoteAudio& audio,
                                                                  const ScreenInfo& screen, int bottomInset)>;
    NotesMaker makeNotes;
    // The panel a host shows its sheep ring in, made when the first ring opens; a Qt panel unless set, when the
    // program runs a Qt widget application, and none otherwise (no ring opens then).
    std::function<std::unique_ptr<RingPanel>(const ScreenInfo& screen)> makeRingPanel;
    // The panel a host shows its scene labels in over its own surface, made when the first labels show; a Qt
    // window unless set, when the program runs a Qt widget application. None made: no labels show.
    std::function<std::unique_ptr<LabelPanel>(const ScreenInfo& screen, HostSurface& surface)> makeLabelPanel;
    // Where hosts keep what they remember (the files resting on each meadow); the standard store unless set.
    platform::Defaults* defaults = nullptr;

    const platform::Clock& mediaClock() const { return media ? *media : loop->clock(); }
    const platform::Clock& wallClock() const { return wall ? *wall : loop->clock(); }
    platform::Defaults& userDefaults() const { return defaults ? *defaults : platform::Defaults::standard(); }
};

} // namespace fernlow::wallpaper
