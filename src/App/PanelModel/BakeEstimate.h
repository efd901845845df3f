#pragma once

#include <optional>

namespace fernlow::app {

// How far the desktop's meadow bakes have come and how long they will still take, from the passes the screens
// report. A bake on a software renderer runs for minutes; the user who pressed "Set as wallpaper" is told the passes
// done and the time left rather than watching a still line. The time left is the passes still to come at the
// average pace since the bakes began, so a gap between two readings (the window was hidden) does not skew it.
class BakeEstimate {
public:
    struct Passes {
        int done = 0;
        int total = 0;
        friend bool operator==(const Passes&, const Passes&) = default;
    };

    // One reading at a monotonic time in seconds; none when nothing bakes any more. A reading with another total,
    // or fewer passes done than the last (a bake was cancelled and began again), starts the estimate afresh.
    void sample(std::optional<Passes> passes, double now);

    const std::optional<Passes>& passes() const { return last_; }
    // Seconds still to go; none until a pass has finished since the bakes began.
    std::optional<double> secondsLeft() const;

private:
    std::optional<Passes> first_;
    double firstTime_ = 0;
    std::optional<Passes> last_;
    double lastTime_ = 0;
};

} // namespace fernlow::app
