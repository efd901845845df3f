#pragma once

#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Scene/Settings/CompanionDays.h"

#include <optional>

namespace fernlow::scene {

// The one counter of how long the meadow has run on the desktop, of meadow clicks and of friend actions; it also
// feeds the per-day companion record. Totals live under "usage.seconds", "usage.clicks" and "usage.friends".
class WallpaperUsage final {
public:
    static constexpr const char* secondsKey = "usage.seconds";
    static constexpr const char* clicksKey = "usage.clicks";
    static constexpr const char* friendsKey = "usage.friends";
    // While the meadow runs, the total is written at most this often, seconds.
    static constexpr double checkpointInterval = 60;

    // The process-wide counter over the standard store, made on first use.
    static WallpaperUsage& shared();

    explicit WallpaperUsage(platform::Defaults& defaults = platform::Defaults::standard(),
                            const platform::Clock& clock = platform::systemClock(),
                            circle::Calendar calendar = circle::Calendar::autoupdatingCurrent());
    WallpaperUsage(const WallpaperUsage&) = delete;
    WallpaperUsage& operator=(const WallpaperUsage&) = delete;

    CompanionDays days;

    // Total running seconds including the open interval, at a time of system uptime (default: now).
    double duration(std::optional<double> at = std::nullopt) const;
    // Whether the meadow runs now, at a time of system uptime (default: now). Called at least once a second while
    // the wallpaper is evaluated, and with false when it stops. `storeWrites` says whether the store writes on this
    // call's tick anyway (the companion days' record): a running total whose minute has passed waits for such a
    // tick, so that both land in one write of the store, but no longer than twice the interval.
    void update(bool running, std::optional<double> now = std::nullopt, bool storeWrites = true);

    void recordClick();
    void recordFriendAction();

private:
    void count(bool friendAction, const char* key);

    platform::Defaults& defaults_;
    const platform::Clock& clock_;
    double accumulated_ = 0;
    std::optional<double> started_;
    double checkpoint_ = 0;
};

} // namespace fernlow::scene
