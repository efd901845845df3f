#pragma once

#include "App/Companion/CompanionPasture.h"
#include "Platform/Defaults.h"
#include "Scene/Settings/CompanionDays.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

class PasturePanel;

// Everything the companion panels read from and hand to the rest of the program: the pasture hub's state, the
// record of days, the usage counters, the clock, and the hub's and shared-pasture menu's operations. The program
// uses live(); tests fill in their own.
struct CompanionServices {
    std::function<CompanionPasture()> pasture = [] { return CompanionPasture{}; };
    std::function<std::vector<scene::CompanionDays::Day>(double date)> week;
    std::function<std::optional<double>(std::string_view key)> lastSeen = [](std::string_view) {
        return std::optional<double>();
    };
    // Seconds since 1970.
    std::function<double()> now;
    // The store of the all-time counters "usage.clicks" and "usage.friends".
    platform::Defaults* counters = nullptr;
    // The meadow's total running time, a run in progress included.
    std::function<double()> runningTime = [] { return 0.0; };
    std::function<bool()> reduceMotion = [] { return false; };

    // The hub's operations.
    std::function<void(const std::string& id)> poke = [](const std::string&) {};
    std::function<void(circle::CircleMember::Mood)> setMood = [](circle::CircleMember::Mood) {};

    // The shared-pasture menu's flows.
    std::function<void()> openBrindo = [] {};
    std::function<void()> joinPlay = [] {};
    std::function<void()> stopPlay = [] {};
    std::function<void()> startPlay = [] {};
    std::function<void()> copyPlay = [] {};
    std::function<void()> startRelay = [] {};
    std::function<void()> start = [] {};
    std::function<void()> joinFromClipboard = [] {};
    std::function<void()> leave = [] {};
    std::function<void()> rename = [] {};
    std::function<std::string()> brindoTitle;
    std::function<std::string()> joinTitle;

    // The program's: the pasture hub and its feed, the usage record, the shared-pasture menu of the panel model.
    static CompanionServices live(PasturePanel& panel);
    // The menu titles as the shared-pasture menu words them, for a signed-in or signed-out user.
    static std::string defaultBrindoTitle(bool signedIn);
    static std::string defaultJoinTitle(bool signedIn);
};

} // namespace fernlow::app
