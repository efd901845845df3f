/*
 * Adds up running time as a stored total plus one open interval: update opens, folds and closes
 * the interval, while duration only reads. Clicks and friend actions go both to the day record and
 * to a stored total.
 */
#include "Scene/Settings/WallpaperUsage.h"

#include <algorithm>

namespace fernlow::scene {

WallpaperUsage& WallpaperUsage::shared() {
    static WallpaperUsage usage;
    return usage;
}

WallpaperUsage::WallpaperUsage(platform::Defaults& defaults, const platform::Clock& clock, circle::Calendar calendar)
    : days(defaults, std::move(calendar), clock.now()), defaults_(defaults), clock_(clock) {
    accumulated_ = defaults_.number(secondsKey).value_or(0);
}

double WallpaperUsage::duration(std::optional<double> at) const {
    const double now = at ? *at : clock_.uptime();
    return started_ ? accumulated_ + std::max(0.0, now - *started_) : accumulated_;
}

void WallpaperUsage::update(bool running, std::optional<double> at, bool storeWrites) {
    const double now = at ? *at : clock_.uptime();
    if (started_) {
        const double since = now - checkpoint_;
        // With the interval at 60, a running call after 70 s folds when storeWrites is true and
        // returns otherwise; from 120 s it folds either way. A stop is never held back.
        if (running && (since < checkpointInterval || (!storeWrites && since < 2 * checkpointInterval))) return;
        accumulated_ += std::max(0.0, now - *started_);
        defaults_.set(secondsKey, accumulated_);
        started_.reset();
    }
    if (running) {
        // The new interval starts where the folded one ended, so no time is lost or counted twice.
        started_ = now;
        checkpoint_ = now;
    }
}

void WallpaperUsage::recordClick() { count(false, clicksKey); }
void WallpaperUsage::recordFriendAction() { count(true, friendsKey); }

void WallpaperUsage::count(bool friendAction, const char* key) {
    days.event(friendAction, clock_.now());
    defaults_.set(key, defaults_.integer(key).value_or(0) + 1);
}

} // namespace fernlow::scene
