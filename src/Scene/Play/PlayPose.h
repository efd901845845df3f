#pragma once

#include "Records/PlayEvent.h"
#include "SceneBase/Vector.h"

#include <memory>
#include <optional>
#include <string>

namespace fernlow::scene {

class Nuzzle;

// A sheep's live-play state with a friend's gestures: the touch on it now, the running encounter with another
// sheep, and the animated pose both leave on it. One per sheep, living as long as the sheep.
class PlayPose {
public:
    struct Turn {
        float to = 0;      // heading, radians
        double until = 0;  // scene time
    };

    std::optional<circle::PlayEvent> touch;
    double touched = 0;
    double began = 0;
    float travel = 0;
    float press = 0;
    float slide = 0;
    float eyelids = 0;
    float roll = 0;
    double restUntil = 0;
    double stayUntil = 0;
    double lastTap = -100;
    std::optional<std::string> tappedBy;
    int burst = 0;
    std::optional<Turn> turn;
    std::optional<std::string> partner;
    // Shared with the other sheep of the encounter: both poses hold the very same one.
    std::shared_ptr<Nuzzle> encounter;
    // x side, y contact, z lift, w role.
    float4 nuzzle;

    // Drops the held touch.
    void release();
    // Breaks off the play at once.
    void interrupt();
    // Something is on or still settling.
    bool busy() const;
};

} // namespace fernlow::scene
