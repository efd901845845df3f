#pragma once

#include "SceneBase/Vector.h"
#include "Scene/Live/HitTarget.h"

#include <optional>

namespace fernlow::scene {

// Where the pointer is over the view, what it hovers and since when, and where it last touched the ground and how
// briskly it sweeps there. The grass bends and the sheep look and startle after the ground track; it outlives the
// pointer, so a sheep still looks where the pointer last was. Times are the scene's own clock.
class PointerTrack {
public:
    // The pointer moved to a view point, or left the view when none, at scene time `now`. Only a real move restarts
    // the moved clock, and leaving the view ends a brush stroke so the next one starts where the pointer comes back.
    void moveTo(std::optional<float2> to, double now) {
        if (to != cursor_) movedAt_ = now;
        if (!to) brushStart_.reset();
        cursor_ = to;
    }
    // The pointer's point over the view, or none while it is away.
    const std::optional<float2>& cursor() const { return cursor_; }
    void setCursor(std::optional<float2> at) { cursor_ = at; }
    // The scene time the pointer last moved; long ago before it ever did.
    double movedAt() const { return movedAt_; }

    // What the pointer hovers, or none.
    const std::optional<HitTarget>& hovered() const { return hovered_; }
    bool hovers(const HitTarget& target) const { return hovered_ == target; }
    // Hovers `target` from scene time `now`; the hover clock restarts only when the target changes.
    void hoverOver(std::optional<HitTarget> target, double now) {
        if (target != hovered_) hoverSince_ = now;
        hovered_ = target;
    }
    // Changes what is hovered without restarting the hover clock, as a press or a drag does.
    void setHovered(std::optional<HitTarget> target) { hovered_ = target; }
    void clearHover() { hovered_.reset(); }
    // The scene time the hovered target last changed through a move.
    double hoverSince() const { return hoverSince_; }
    void setHoverSince(double since) { hoverSince_ = since; }

    // Where the pointer was in the view when a sleeping sheep's fleece was last brushed, the start of the next stroke.
    const std::optional<float2>& brushStart() const { return brushStart_; }
    void setBrushStart(std::optional<float2> at) { brushStart_ = at; }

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
    std::optional<float2> cursor_;
    double movedAt_ = -100;
    std::optional<HitTarget> hovered_;
    double hoverSince_ = 0;
    std::optional<float2> brushStart_;
    float2 cursorGround_{0, -1000};
    std::optional<float2> lastCursorGround_;
    float cursorStir_ = 0;
    float cursorSpeed_ = 0;
};

} // namespace fernlow::scene
