#pragma once

#include <string>

namespace fernlow::wallpaper {

// How a screen host runs: at two frame rates (one for a calm meadow, one while it is busy), trickling at a fixed low
// rate, or not at all. The controller chooses it; the host applies it when it differs from the one it has.
class Pace {
public:
    enum class Kind { running, stopped, trickle };

    // Frames per second of a trickling meadow, whatever happens on it.
    static constexpr int trickleFPS = 12;

    static Pace running(int ambient, int active) { return Pace(Kind::running, ambient, active); }
    static Pace stopped() { return Pace(Kind::stopped, 0, 0); }
    static Pace trickle() { return Pace(Kind::trickle, 0, 0); }

    Kind kind() const { return kind_; }
    bool isStopped() const { return kind_ == Kind::stopped; }
    // The two rates of a running pace; 0 for the other kinds.
    int ambientFPS() const { return ambient_; }
    int activeFPS() const { return active_; }

    // The frame rate the host wants: the active rate while the scene is lively or input keeps it busy, else the
    // ambient one; 12 when trickling; 0 when stopped (no frames at all).
    int framesPerSecond(bool busy) const;

    // "running(30, 60)", "stopped", "trickle": for the log.
    std::string description() const;

    // Same kind, and for running the same two rates.
    friend bool operator==(const Pace&, const Pace&) = default;

private:
    Pace(Kind kind, int ambient, int active) : kind_(kind), ambient_(ambient), active_(active) {}

    Kind kind_;
    int ambient_;
    int active_;
};

} // namespace fernlow::wallpaper
