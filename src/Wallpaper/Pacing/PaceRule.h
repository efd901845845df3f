#pragma once

#include "Platform/SystemEvents.h"
#include "SceneBase/Quality.h"
#include "Wallpaper/Pacing/Pace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {

// The controller's once-a-second decision, without the controller: from the state of the system and the settings,
// and from how much of each display other windows hide, how every display's meadow runs, which one plays the note
// sounds and whether the input watchers are needed. Nothing here reads the system; the caller gathers the inputs.
//
// While every display is stopped (paused, asleep, locked, switched out, or each one covered), the plan has no frame
// rate above 0, no note audio and no input watchers, so the only thing still ticking is the evaluation timer itself.
class PaceRule {
public:
    // Seconds between two evaluations, the slack the system may take to coalesce wake-ups, and the delay of the
    // second evaluation after a change of space or of the frontmost application (windows settle after it).
    static constexpr double evaluationInterval = 1.0;
    static constexpr double evaluationTolerance = 0.4;
    static constexpr double settleDelay = 0.6;

    // A display hidden at least this much stops; at least trickleCoverage of it trickles. Both bounds count.
    static constexpr float stopCoverage = 0.985f;
    static constexpr float trickleCoverage = 0.86f;

    // Frame-rate caps while the machine saves power or runs hot.
    static constexpr int limitedActiveFPS = 30;
    static constexpr int limitedAmbientFPS = 20;

    struct State {
        bool windowOnly = false;     // the meadow is shown in the main window only, not yet on the desktop
        bool paused = false;         // the user paused the meadow
        bool screensAsleep = false;
        bool sessionActive = true;   // this login is the one on the console
        bool locked = false;
        bool lowPowerMode = false;
        platform::SystemEvents::ThermalState thermal = platform::SystemEvents::ThermalState::normal;
        scene::Quality quality = scene::Quality::balanced;
        bool interactive = true;     // pointer and file input reach the meadow
        bool flockRoom = false;      // the pasture snapshot has a flock room (no desktop files then)
    };

    struct FrameRates {
        int ambient = 0;
        int active = 0;
        // The compositor leaves out the live grass blades.
        bool sparesBlades = false;

        friend bool operator==(const FrameRates&, const FrameRates&) = default;
    };

    struct Plan {
        // Some meadow may run: the window list is worth reading.
        bool running = false;
        FrameRates rates;
        // One entry for each display asked about.
        std::map<std::uint32_t, Pace> paces;
        // The display whose host plays the note sounds; none when every display is stopped.
        std::optional<std::uint32_t> noteAudioOwner;
        bool watchFileDrags = false;
        bool monitorPointer = false;
        // The friends online count for the companion record (they do not while the meadow is held back by the system
        // or the user; window-only mode still counts them).
        bool countsOnlineCompanions = false;
    };

    // Neither window-only, paused, asleep, switched out nor locked.
    static bool isRunning(const State& state);
    // The quality's rates, capped in low-power mode and when the machine is seriously hot or worse.
    static FrameRates frameRates(const State& state);
    static bool countsOnlineCompanions(const State& state);
    // The pace of one display; a display without a known covered fraction runs.
    static Pace pace(bool running, std::optional<float> coveredFraction, const FrameRates& rates);
    // The smallest display number among those that are not stopped.
    static std::optional<std::uint32_t> noteAudioOwner(const std::map<std::uint32_t, Pace>& paces);

    // The whole evaluation for the displays asked about. `covered` is what the coverage probe gave (read only while
    // isRunning(state) holds; empty otherwise or when the window list could not be read).
    static Plan plan(const State& state, const std::vector<std::uint32_t>& displays,
                     const std::map<std::uint32_t, float>& covered);
};

} // namespace fernlow::wallpaper
