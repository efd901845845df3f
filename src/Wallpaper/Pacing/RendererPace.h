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
//
// A renderer that keeps up is not yet a cheap one: on a software rasteriser a frame that takes 30 ms of wall time may
// cost a tenth of a core-second over its threads, so every saving in a frame went into more frames and the process
// took several cores. Given the process's processor time (every thread, the rasteriser's included), the pace also
// holds what the frames cost to a budget: a shown meadow about half a core, a trickle a tenth of that. Once the
// budget binds, the rate asked is no more than the eye needs to read walking sheep as motion.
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

    // Cores of processor time the frames of a shown meadow are held near, and those of a trickle.
    static constexpr double shownBudget = 0.5;
    static constexpr double trickleBudget = 0.05;
    // The most a meadow whose frames are dear asks: walking sheep read as motion at it.
    static constexpr int motionRate = 12;
    // Seconds of frames whose processor time a frame's cost is judged over (longer than the renderer's window: the
    // rasteriser's threads are charged when they run, which may be after the frame that made their work).
    static constexpr double costWindow = 3.0;

    // The rate a meadow that wants `wanted` may ask when each of its frames costs `coreSeconds` of processor time
    // and its frames may spend `budget` cores: `wanted` when that fits, else what the budget affords but at most the
    // motion rate, and never below `floor`.
    static int budgetRate(double coreSeconds, double budget, int wanted, int floor);

    // The host handed the renderer a frame at `now`.
    void frameSent(double now);
    // A tick at `now` found the frame sent last still being drawn.
    void framePending(double now);
    // The surface saw the renderer finish the frame sent last at `now`.
    void frameDone(double now);
    // A tick at `now` found the frame sent last finished without the surface having said when. When an earlier tick
    // found it still drawing it took about until now; otherwise it was done within the interval asked.
    void frameSeenDone(double now);
    // The whole process had used `seconds` of processor time at `now`, the moment a frame was sent.
    void processorTime(double now, double seconds);
    // Frames from here on cost what they will: after a change of what is drawn (a trickle shown again) the cost of
    // the frames before tells nothing.
    void forgetCost();
    // The process's processor seconds over each frame sent in the last cost window; none until about a second of
    // frames was measured.
    std::optional<double> coreSecondsPerFrame(double now);
    // A frame was sent and is not known to be done.
    bool frameInFlight() const { return inFlight_.has_value(); }

    // The rate to ask for instead of `wanted`: the wanted one while the renderer's frames fit its interval, else what
    // the renderer reaches; and no more than the shown budget affords.
    int rateFor(int wanted, double now);
    // The rate of a trickle that wants `trickle`: at most a share of what the renderer reaches, and no more than the
    // trickle's budget affords.
    int trickleRateFor(int trickle, double now);
    // 0 while there is no cap.
    int cap() const { return cap_; }
    // The cap the processor budget set at the last rate asked; 0 while the budget does not bind.
    int budgetCap() const { return budgetCap_; }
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

    struct Spent {
        double at = 0;
        double seconds = 0;
    };

    void forget(double now);
    void took(double now);
    int reachRate(int wanted, double now);
    int heldToBudget(int rate, double budget, int floor, double now);

    // Frames a second the budget must afford above the cap before the cap is raised by one.
    static constexpr double raiseMargin = 1.25;

    std::optional<Sent> inFlight_;
    std::deque<Took> took_;
    double keptUpSince_ = 0;
    int cap_ = 0;
    std::deque<Spent> spent_;
    int budgetCap_ = 0;
};

} // namespace fernlow::wallpaper
