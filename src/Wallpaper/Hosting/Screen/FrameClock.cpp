/*
 * Keeps at most one repeating run loop timer, present only while the clock is valid and unpaused;
 * a new rate replaces it.
 */
#include "Wallpaper/Hosting/Screen/FrameClock.h"

#include "Platform/Fatal.h"

#include <utility>

namespace fernlow::wallpaper {

FrameClock::FrameClock(platform::RunLoop& loop, const platform::Clock& media, Tick tick)
    : loop_(loop), media_(media), tick_(std::move(tick)) {
    arm();
}

// The timer's task captures a bare this, so it must not outlive the clock.
FrameClock::~FrameClock() { disarm(); }

void FrameClock::setFramesPerSecond(int framesPerSecond) {
    if (framesPerSecond < 1) platform::fatal("a frame clock needs at least 1 frame per second");
    // Re-arming for an unchanged rate would restart the interval and delay the next tick.
    if (framesPerSecond == framesPerSecond_) return;
    framesPerSecond_ = framesPerSecond;
    if (valid_ && !paused_) arm();
}

void FrameClock::pause() {
    paused_ = true;
    disarm();
}

void FrameClock::resume() {
    if (!valid_ || !paused_) return;
    paused_ = false;
    arm();
}

void FrameClock::invalidate() {
    valid_ = false;
    disarm();
}

void FrameClock::arm() {
    disarm();
    timer_ = loop_.every(1.0 / framesPerSecond_, [this] {
        // The tick may tear the clock's owner down; the run loop keeps this task alive while it runs.
        if (valid_ && !paused_) tick_(media_.uptime());
    });
}

void FrameClock::disarm() {
    if (timer_ == platform::RunLoop::noTimer) return;
    // The id is cleared before cancel runs, so a repeated disarm does nothing.
    loop_.cancel(std::exchange(timer_, platform::RunLoop::noTimer));
}

} // namespace fernlow::wallpaper
