/*
 * Measures how fast the pointer sweeps the ground and eases the stir towards that speed.
 */
#include "Scene/Live/PointerTrack.h"

#include <algorithm>

namespace fernlow::scene {

void PointerTrack::follow(std::optional<float2> ground, float dt) {
    float speed = 0;
    if (ground) {
        if (lastCursorGround_) {
            speed = length(*ground - *lastCursorGround_) / std::max(dt, 0.0001f);
        }
        lastCursorGround_ = *ground;
        cursorGround_ = *ground;
    } else {
        lastCursorGround_.reset();
    }
    cursorSpeed_ = speed;
    // The stir rises quickly with a brisk sweep and settles slowly.
    const float target = std::min(speed / 9.0f, 1.0f);
    const float rate = cursorStir_ < target ? 14.0f : 2.2f;
    // The factor is capped at 1, so a long step lands on the target without overshooting. At speed
    // 4.5 and dt 0.01, a stir of 0 becomes 0.07.
    cursorStir_ += std::min(dt * rate, 1.0f) * (target - cursorStir_);
}

} // namespace fernlow::scene
