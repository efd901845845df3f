#pragma once

#include "Platform/Clock.h"
#include "Platform/RunLoop.h"

#include <functional>

namespace fernlow::wallpaper {

// Fades a window in from alpha 0 to 1 over a given time on the main run loop, easing in and out. Its timer runs
// only while the fade does.
class WindowFade {
public:
    // How long a screen's meadow takes to appear once its first frame is drawn.
    static constexpr double revealSeconds = 0.9;
    // Alpha steps per second while fading.
    static constexpr double stepsPerSecond = 60;

    WindowFade(platform::RunLoop& loop, const platform::Clock& media);
    ~WindowFade();
    WindowFade(const WindowFade&) = delete;
    WindowFade& operator=(const WindowFade&) = delete;

    // Calls apply with 0 at once, then with the eased alpha at every step, and with exactly 1 at the end. A fade
    // that is still running is replaced.
    void start(double seconds, std::function<void(double alpha)> apply);
    void cancel();
    bool isRunning() const { return timer_ != platform::RunLoop::noTimer; }

    // The alpha at a fraction of the fade (0 to 1): slow at both ends.
    static double eased(double fraction);

private:
    void step();

    platform::RunLoop& loop_;
    const platform::Clock& media_;
    std::function<void(double)> apply_;
    double start_ = 0;
    double seconds_ = 0;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
};

} // namespace fernlow::wallpaper
