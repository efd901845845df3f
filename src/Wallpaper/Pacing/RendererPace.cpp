#include "Wallpaper/Pacing/RendererPace.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

void RendererPace::forget(double now) {
    while (!drawn_.empty() && (drawn_.front() < now - window || drawn_.front() > now)) drawn_.pop_front();
}

void RendererPace::frameDrawn(double now) {
    forget(now);
    drawn_.push_back(now);
}

void RendererPace::fellBehind(double now) {
    forget(now);
    // The reached rate over a full window, or over the time since the first frame the window holds.
    double span = drawn_.empty() ? window : std::clamp(now - drawn_.front(), 1.0 / lowestRate, window);
    int reached = static_cast<int>(std::floor(static_cast<double>(drawn_.size()) / span));
    reached = std::max(reached, lowestRate);
    // A capped rate is reached only roughly (ticks slip under load): only a clear shortfall lowers it further, or
    // the cap would creep down with every late frame.
    if (cap_ == 0 || reached < cap_ * settle) cap_ = reached;
    keptUpSince_ = now;
}

int RendererPace::rateFor(int wanted, double now) {
    if (wanted <= 0) return wanted;
    if (cap_ > 0 && now - keptUpSince_ >= liftAfter) {
        cap_ = static_cast<int>(std::ceil(cap_ * liftFactor));
        keptUpSince_ = now;
        if (cap_ >= wanted) cap_ = 0;
    }
    return cap_ > 0 ? std::min(wanted, cap_) : wanted;
}

int RendererPace::trickleRateFor(int trickle, double now) {
    const int rate = rateFor(trickle, now);
    if (cap_ == 0) return rate;
    return std::max(1, std::min(trickle, cap_ / trickleShare));
}

} // namespace fernlow::wallpaper
