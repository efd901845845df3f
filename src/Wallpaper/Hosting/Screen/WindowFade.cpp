/*
 * Drives an alpha from 0 to 1 with a repeating run-loop timer. Each step takes its progress from
 * the clock instead of counting calls, so late timer calls make the fade coarser but hardly
 * longer.
 */
#include "Wallpaper/Hosting/Screen/WindowFade.h"

#include <algorithm>
#include <utility>

namespace fernlow::wallpaper {

WindowFade::WindowFade(platform::RunLoop& loop, const platform::Clock& media) : loop_(loop), media_(media) {}

WindowFade::~WindowFade() { cancel(); }

double WindowFade::eased(double fraction) {
    double t = std::clamp(fraction, 0.0, 1.0);
    // Smoothstep: 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}

void WindowFade::start(double seconds, std::function<void(double alpha)> apply) {
    cancel();
    apply_ = std::move(apply);
    start_ = media_.uptime();
    seconds_ = seconds;
    // No timer is needed here, and step() can rely on a divisor above 0.
    if (seconds_ <= 0) {
        apply_(1);
        return;
    }
    apply_(0);
    timer_ = loop_.every(1 / stepsPerSecond, [this] { step(); });
}

void WindowFade::cancel() {
    if (timer_ == platform::RunLoop::noTimer) return;
    loop_.cancel(std::exchange(timer_, platform::RunLoop::noTimer));
}

void WindowFade::step() {
    double fraction = (media_.uptime() - start_) / seconds_;
    if (fraction >= 1) {
        // Stopped before the last call, so isRunning() is already false when apply_ gets 1.
        cancel();
        apply_(1);
        return;
    }
    apply_(eased(fraction));
}

} // namespace fernlow::wallpaper
