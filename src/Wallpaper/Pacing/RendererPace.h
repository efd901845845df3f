#pragma once

#include <deque>

namespace fernlow::wallpaper {

// The frame rate the renderer keeps up with. A software rasteriser asked for 30 frames a second on a large screen
// may finish 8: the frames then queue behind each other, every tick finds its drawable still in use, and the clock
// wakes the main loop for nothing. A host tells this which ticks drew a frame and which found the renderer behind;
// from those it caps the host's rate at what the renderer reached over the last seconds, and lifts the cap again a
// step at a time once the renderer has kept up for a while. Main thread only.
class RendererPace {
public:
    // Seconds of ticks the reached rate is measured over.
    static constexpr double window = 2.0;
    // Seconds of keeping up after which the cap is raised by half again; at or above the wanted rate it goes.
    static constexpr double liftAfter = 8.0;
    static constexpr double liftFactor = 1.5;
    // Never below this rate: a meadow that moves at all moves at least this often.
    static constexpr int lowestRate = 4;
    // A cap is lowered again only when the renderer reaches less than this share of it.
    static constexpr double settle = 0.8;

    void frameDrawn(double now);
    // A tick whose drawable was still in use by frames not yet finished.
    void fellBehind(double now);

    // The rate to ask for instead of `wanted`: the wanted one while the renderer keeps up, else what it reached.
    int rateFor(int wanted, double now);
    // 0 while there is no cap.
    int cap() const { return cap_; }

    // A trickling meadow asks for a fraction of what the renderer reaches, so that trickling stays cheap.
    static constexpr int trickleShare = 3;
    int trickleRateFor(int trickle, double now);

private:
    void forget(double now);

    std::deque<double> drawn_;
    double keptUpSince_ = 0;
    int cap_ = 0;
};

} // namespace fernlow::wallpaper
