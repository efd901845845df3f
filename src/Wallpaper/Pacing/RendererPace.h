#pragma once

#include <deque>
#include <optional>

namespace fernlow::wallpaper {

// The frame rate the renderer keeps up with. A software rasteriser asked for 30 frames a second on a large screen
// may finish 8: the frames then queue behind each other, every tick finds the frame before still being drawn, and
// the clock wakes the main loop for nothing. A host tells this when it hands the renderer a frame and when that
// frame's pixels are done; from how long the renderer's frames take it caps the host's rate at what the renderer
// reaches, and lets the cap go once the frames fit the interval again. Main thread only.
//
// A frame whose pixels are still on their way when a tick comes is pending, not late: a surface that reads its
// frames back without waiting always has one out for a while after each tick, and counting those ticks as a
// renderer falling behind brought a trickle down to a frame a second. Late is only a renderer whose frames take
// longer than the interval asked for.
class RendererPace {
public:
    // Seconds of frames the renderer's speed is judged over.
    static constexpr double window = 2.0;
    // When nobody says how long the frames took, the cap is raised by half again after this many seconds of frames
    // done by the next tick; at or above the wanted rate it goes.
    static constexpr double liftAfter = 8.0;
    static constexpr double liftFactor = 1.5;
    // Never below this rate: a meadow that moves at all moves at least this often.
    static constexpr int lowestRate = 4;
    // A trickling meadow asks for a fraction of what the renderer reaches, so that trickling stays cheap.
    static constexpr int trickleShare = 3;

    // The host handed the renderer a frame at `now`.
    void frameSent(double now);
    // A tick at `now` found the frame sent last still being drawn.
    void framePending(double now);
    // The surface saw the renderer finish the frame sent last at `now`.
    void frameDone(double now);
    // A tick at `now` found the frame sent last finished without the surface having said when. When an earlier tick
    // found it still drawing it took about until now; otherwise it was done within the interval asked.
    void frameSeenDone(double now);
    // A frame was sent and is not known to be done.
    bool frameInFlight() const { return inFlight_.has_value(); }

    // The rate to ask for instead of `wanted`: the wanted one while the renderer's frames fit its interval, else what
    // the renderer reaches.
    int rateFor(int wanted, double now);
    // The rate of a trickle that wants `trickle`: at most a share of what the renderer reaches.
    int trickleRateFor(int trickle, double now);
    // 0 while there is no cap.
    int cap() const { return cap_; }
    // How long the renderer's frames took over the last window (the median, so that one frame that paints its
    // clouds anew does not count as a slow renderer); none when no frame was measured.
    std::optional<double> typicalFrameSeconds(double now);

private:
    struct Sent {
        double at = 0;
        bool seenPending = false;
    };
    struct Took {
        double doneAt = 0;
        double seconds = 0;
    };

    void forget(double now);
    void took(double now);

    std::optional<Sent> inFlight_;
    std::deque<Took> took_;
    double keptUpSince_ = 0;
    int cap_ = 0;
};

} // namespace fernlow::wallpaper
