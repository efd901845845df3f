/*
 * Ends or tests a sheep's play: release keeps the pose so that it can settle, while interrupt
 * zeroes it.
 */
#include "Scene/Play/PlayPose.h"

#include <cmath>

namespace fernlow::scene {

void PlayPose::release() {
    touch.reset();
    travel = 0;
}

void PlayPose::interrupt() {
    touch.reset();
    encounter.reset();
    partner.reset();
    turn.reset();
    travel = 0;
    restUntil = 0;
    press = 0;
    slide = 0;
    roll = 0;
    eyelids = 0;
    nuzzle = {};
}

bool PlayPose::busy() const {
    if (touch || encounter || restUntil > 0) return true;
    // Slide and roll count by magnitude, so opposite signs cannot cancel out.
    return std::fabs(slide) + std::fabs(roll) + press + eyelids + nuzzle.y + nuzzle.z > 0.005f;
}

} // namespace fernlow::scene
