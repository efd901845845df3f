/*
 * Keeps the first and the latest reading of a run of passes and takes the pace from the span
 * between them.
 */
#include "App/PanelModel/BakeEstimate.h"

namespace fernlow::app {

void BakeEstimate::sample(std::optional<Passes> passes, double now) {
    if (!passes || passes->total <= 0) {
        first_.reset();
        last_.reset();
        return;
    }
    // first_ and last_ are set and cleared together, so last_ holds a value once first_ does.
    if (!first_ || first_->total != passes->total || passes->done < last_->done) {
        first_ = passes;
        firstTime_ = now;
    }
    last_ = passes;
    lastTime_ = now;
}

std::optional<double> BakeEstimate::secondsLeft() const {
    if (!first_ || !last_) return std::nullopt;
    const int finished = last_->done - first_->done;
    const double elapsed = lastTime_ - firstTime_;
    if (finished <= 0 || !(elapsed > 0)) return std::nullopt;
    // Going from 10 to 30 of 90 passes in 40 seconds makes 2 seconds a pass, so the remaining 60
    // take 120.
    const double perPass = elapsed / finished;
    const int remaining = last_->total - last_->done;
    return remaining > 0 ? remaining * perPass : 0.0;
}

} // namespace fernlow::app
