#pragma once

#include "Platform/Clock.h"
#include "Platform/RunLoop.h"

#include <functional>

namespace fernlow::wallpaper {

// The frame clock of one screen host: calls its tick at a frame rate on the main run loop, with the media time
// (the run loop's monotonic clock) of each call. While paused it keeps no timer at all, so a stopped meadow costs
// nothing between the controller's evaluations. It starts running at the display's usual 60 frames per second until
// it is told a rate.
class FrameClock {
public:
    using Tick = std::function<void(double now)>;

    static constexpr int initialFramesPerSecond = 60;

    FrameClock(platform::RunLoop& loop, const platform::Clock& media, Tick tick);
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Takes effect at once: the next tick comes one new interval from now. Rates below 1 are a programming error.
    void setFramesPerSecond(int framesPerSecond);
    int framesPerSecond() const { return framesPerSecond_; }

    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // No tick ever again.
    void invalidate();
    bool isValid() const { return valid_; }

private:
    void arm();
    void disarm();

    platform::RunLoop& loop_;
    const platform::Clock& media_;
    Tick tick_;
    int framesPerSecond_ = initialFramesPerSecond;
    bool paused_ = false;
    bool valid_ = true;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
};

} // namespace fernlow::wallpaper
