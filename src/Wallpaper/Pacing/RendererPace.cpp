#include "Wallpaper/Pacing/RendererPace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fernlow::wallpaper {

void RendererPace::forget(double now) {
    while (!took_.empty() && (took_.front().doneAt < now - window || took_.front().doneAt > now)) took_.pop_front();
}

void RendererPace::frameSent(double now) { inFlight_ = Sent{now, false}; }

void RendererPace::framePending(double now) {
    (void)now;
    if (inFlight_) inFlight_->seenPending = true;
}

void RendererPace::took(double now) {
    forget(now);
    took_.push_back(Took{now, std::max(0.0, now - inFlight_->at)});
    inFlight_.reset();
}

void RendererPace::frameDone(double now) {
    if (inFlight_) took(now);
}

void RendererPace::frameSeenDone(double now) {
    if (!inFlight_) return;
    if (inFlight_->seenPending) {
        // Done somewhere between the tick that found it drawing and this one: the later is the safe guess, since
        // asking a little less than the renderer reaches costs a little, and asking a little more costs every other
        // tick.
        took(now);
        return;
    }
    inFlight_.reset();
}

std::optional<double> RendererPace::typicalFrameSeconds(double now) {
    forget(now);
    if (took_.empty()) return std::nullopt;
    std::vector<double> seconds;
    seconds.reserve(took_.size());
    for (const Took& t : took_) seconds.push_back(t.seconds);
    // The lower middle of an even count: a renderer that just sped up is believed a frame sooner.
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>((seconds.size() - 1) / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
}

namespace {

int reachedRate(double seconds) {
    if (seconds <= 0) return 0;
    const double rate = std::floor(1.0 / seconds);
    return rate >= 1e6 ? 1000000 : static_cast<int>(rate);
}

} // namespace

int RendererPace::reachRate(int wanted, double now) {
    if (wanted <= 0) return wanted;
    if (const std::optional<double> typical = typicalFrameSeconds(now)) {
        if (*typical * wanted <= 1.0) {
            // The renderer's frames fit the wanted interval.
            cap_ = 0;
            return wanted;
        }
        // Late: the frames take longer than the interval, so the rate comes down to what they allow. A cap is
        // lowered at once (asking more than the renderer reaches leaves every other tick with nothing to do) and
        // raised only for a clear gain, so that it does not follow every wobble of the frames' times.
        const int reached = std::max(reachedRate(*typical), lowestRate);
        if (cap_ == 0 || reached < cap_ || reached >= cap_ * liftFactor) cap_ = reached;
        keptUpSince_ = now;
    } else if (cap_ > 0 && now - keptUpSince_ >= liftAfter) {
        cap_ = static_cast<int>(std::ceil(cap_ * liftFactor));
        keptUpSince_ = now;
    }
    if (cap_ >= wanted) cap_ = 0;
    return cap_ > 0 ? cap_ : wanted;
}

int RendererPace::rateFor(int wanted, double now) {
    const int rate = reachRate(wanted, now);
    if (rate <= 0) return rate;
    return heldToBudget(rate, shownBudget, lowestRate, now);
}

int RendererPace::trickleRateFor(int trickle, double now) {
    const int rate = reachRate(trickle, now);
    if (rate <= 0) return rate;
    int shared = rate;
    if (const std::optional<double> typical = typicalFrameSeconds(now)) {
        const int reached = reachedRate(*typical);
        shared = std::clamp(reached > 0 ? reached / trickleShare : trickle, 1, trickle);
    } else if (cap_ > 0) {
        shared = std::max(1, std::min(trickle, cap_ / trickleShare));
    }
    return heldToBudget(shared, trickleBudget, 1, now);
}

int RendererPace::budgetRate(double coreSeconds, double budget, int wanted, int floor) {
    if (wanted <= 0 || !(coreSeconds > 0) || !std::isfinite(coreSeconds)) return wanted;
    // A hair over, so that costs that divide the budget evenly (a tenth of a core-second against half a core) are
    // not a frame short from the rounding of their sums.
    const double affordable = budget / coreSeconds * (1 + 1e-9);
    if (affordable >= wanted) return wanted;
    return std::max(floor, std::min(motionRate, static_cast<int>(std::floor(affordable))));
}

void RendererPace::processorTime(double now, double seconds) {
    if (!spent_.empty() && (now < spent_.back().at || seconds < spent_.back().seconds)) spent_.clear();
    spent_.push_back(Spent{now, seconds});
    while (spent_.size() > 2 && spent_.front().at < now - costWindow) spent_.pop_front();
}

void RendererPace::forgetCost() {
    spent_.clear();
    budgetCap_ = 0;
}

std::optional<double> RendererPace::coreSecondsPerFrame(double now) {
    while (spent_.size() > 2 && spent_.front().at < now - costWindow) spent_.pop_front();
    // About a second of frames, and three of them at least, before a cost is believed: the first frames of a meadow
    // compile and upload, and one frame's work may land on the rasteriser's threads during the next.
    if (spent_.size() < 3 || spent_.back().at - spent_.front().at < 1.0 || spent_.back().at < now - costWindow) {
        return std::nullopt;
    }
    const double frames = static_cast<double>(spent_.size() - 1);
    return (spent_.back().seconds - spent_.front().seconds) / frames;
}

int RendererPace::heldToBudget(int rate, double budget, int floor, double now) {
    const std::optional<double> cost = coreSecondsPerFrame(now);
    if (!cost) return budgetCap_ > 0 ? std::min(rate, budgetCap_) : rate;
    const int afforded = budgetRate(*cost, budget, rate, floor);
    if (afforded >= rate) {
        budgetCap_ = 0;
        return rate;
    }
    // Lowered at once, raised only once the budget affords a good part of a frame more, so that the clock (whose
    // next tick moves with every change of rate) does not follow the cost's wobble between two whole rates.
    if (budgetCap_ == 0 || afforded < budgetCap_ || budget / *cost >= budgetCap_ + raiseMargin) budgetCap_ = afforded;
    return std::min(rate, budgetCap_);
}

} // namespace fernlow::wallpaper
