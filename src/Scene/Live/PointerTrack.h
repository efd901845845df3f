#pragma once

#include "SceneBase/Vector.h"

#include <optional>

namespace fernlow::scene {

// Where the pointer last touched the ground and how briskly it sweeps there. The grass bends and the sheep look
// and startle after this track; it outlives the pointer, so a sheep still looks where the pointer last was.
class PointerTrack {
public:
    // One step of `dt` seconds with the pointer over this ground point, or over the sky or away when none. Leaving
    // the ground forgets the last point, so the next ground point starts a new sweep instead of a jump.
    void follow(std::optional<float2> ground, float dt);

    // The last ground point the pointer was over; far behind the camera before it ever was.
    float2 cursorGround() const { return cursorGround_; }
    void setCursorGround(float2 ground) { cursorGround_ = ground; }
    // The ground point of the step before, while the pointer stays over the ground.
    const std::optional<float2>& lastCursorGround() const { return lastCursorGround_; }
    void setLastCursorGround(std::optional<float2> ground) { lastCursorGround_ = ground; }
    // How much the sweep stirs the grass, from 0 to 1.
    float cursorStir() const { return cursorStir_; }
    void setCursorStir(float stir) { cursorStir_ = stir; }
    // Ground units per second over the last step.
    float cursorSpeed() const { return cursorSpeed_; }

private:
    float2 cursorGround_{0, -1000};
    std::optional<float2> lastCursorGround_;
    float cursorStir_ = 0;
    float cursorSpeed_ = 0;
};

} // namespace fernlow::scene
