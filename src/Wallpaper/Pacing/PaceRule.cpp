/*
 * Works out from plain values how each display runs, keeping nothing between calls. plan() settles
 * whether anything may run and at which rates, then gives each display its pace. The sound owner
 * is read from the finished paces, and the input watchers depend on there being an owner, so these
 * steps must stay in this order.
 */
#include "Wallpaper/Pacing/PaceRule.h"

#include <algorithm>

namespace fernlow::wallpaper {

using platform::SystemEvents;

bool PaceRule::isRunning(const State& state) {
    return !state.windowOnly && !state.paused && !state.screensAsleep && state.sessionActive && !state.locked;
}

PaceRule::FrameRates PaceRule::frameRates(const State& state) {
    FrameRates rates{scene::ambientFPS(state.quality), scene::activeFPS(state.quality), false};
    bool hot = state.thermal == SystemEvents::ThermalState::serious ||
               state.thermal == SystemEvents::ThermalState::critical;
    if (state.lowPowerMode || hot) {
        // The caps only lower a rate: 60 becomes 30, while 15 stays 15.
        rates.active = std::min(rates.active, limitedActiveFPS);
        rates.ambient = std::min(rates.ambient, limitedAmbientFPS);
        rates.sparesBlades = true;
    } else {
        rates.sparesBlades = state.quality == scene::Quality::saver;
    }
    return rates;
}

bool PaceRule::countsOnlineCompanions(const State& state) {
    return !state.paused && !state.screensAsleep && state.sessionActive && !state.locked;
}

Pace PaceRule::pace(bool running, std::optional<float> coveredFraction, const FrameRates& rates) {
    if (!running) return Pace::stopped();
    // The higher bound is tested first, since a fraction that reaches it also passes the lower
    // one. On the 1000-cell grid 985 covered cells stop the display, and 860 to 984 make it
    // trickle.
    if (coveredFraction && *coveredFraction >= stopCoverage) return Pace::stopped();
    if (coveredFraction && *coveredFraction >= trickleCoverage) return Pace::trickle();
    return Pace::running(rates.ambient, rates.active);
}

std::optional<std::uint32_t> PaceRule::noteAudioOwner(const std::map<std::uint32_t, Pace>& paces) {
    // The map is ordered by display number, so the first one that runs is the owner.
    for (const auto& [display, pace] : paces) {
        if (!pace.isStopped()) return display;
    }
    return std::nullopt;
}

PaceRule::Plan PaceRule::plan(const State& state, const std::vector<std::uint32_t>& displays,
                              const std::map<std::uint32_t, float>& covered) {
    Plan plan;
    plan.running = isRunning(state);
    plan.rates = frameRates(state);
    plan.countsOnlineCompanions = countsOnlineCompanions(state);
    for (std::uint32_t display : displays) {
        std::optional<float> fraction;
        if (plan.running) {
            if (auto found = covered.find(display); found != covered.end()) fraction = found->second;
        }
        plan.paces.insert_or_assign(display, pace(plan.running, fraction, plan.rates));
    }
    plan.noteAudioOwner = noteAudioOwner(plan.paces);
    // A trickling display is not stopped, so it can own the sounds and keep the watchers on.
    bool someRun = plan.noteAudioOwner.has_value();
    bool watching = state.interactive && someRun;
    // A flock room turns off the file watcher alone; the pointer is still followed.
    plan.watchFileDrags = watching && !state.flockRoom;
    plan.monitorPointer = watching;
    return plan;
}

} // namespace fernlow::wallpaper
