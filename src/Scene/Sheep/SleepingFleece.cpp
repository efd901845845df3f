/*
 * Keeps one touch point and one stroke direction for a sleeping sheep: brush sets them, relax
 * fades the stroke, and apply writes both, scaled by rest where needed, with breath and wind into
 * the GPU instance.
 */
#include "Scene/Sheep/SleepingFleece.h"

#include <cmath>

namespace fernlow::scene {

namespace {

constexpr float reach = 1.18f;

} // namespace

void SleepingFleece::relax(float dt) {
    if (pull == float2{0, 0}) return;
    pull = pull * std::exp(-7 * dt);
    // The limit is a squared length, so a pull shorter than 0.002 snaps to zero and the early
    // return above takes over.
    if (dot(pull, pull) < 0.000004f) pull = {0, 0};
}

void SleepingFleece::brush(float2 from, float2 to, float2 feet, float ppm, float centre, float halfWidth) {
    const float2 s = float2{1, -1} / ppm;
    const float2 l = (to - from) * s;
    const float m = length(l);
    if (!(m > 0.0001f && m < 1.8f)) return;
    const float2 r0 = (from - feet) * s;
    const float2 ellipse{halfWidth, 0.3f};
    // Dividing by the half-axes turns the ellipse into a unit circle, so reach compares with a
    // squared distance there.
    const float2 start = float2{r0.x, r0.y - centre} / ellipse;
    const float2 dir = l / ellipse;
    float t = clamp(-dot(start, dir) / dot(dir, dir), 0, 1);
    const float2 nearest = start + dir * t;
    if (!(dot(nearest, nearest) < reach)) return;
    const float2 end = start + dir;
    // A stroke that ends on the fleece leaves its contact at the end, not at the point where it
    // passed closest to the centre.
    if (dot(end, end) <= reach) t = 1;
    const float2 p = r0 + l * t;
    const float2 moved = contact - p;
    // A touch within 0.3 m of the last one builds on the old pull; farther off it starts anew.
    const float2 old = dot(moved, moved) <= 0.09f ? pull : float2{0, 0};
    contact = p;
    // The blend depends on metres stroked: 0.1 m closes 63 percent of the gap to the unit
    // direction.
    pull = old + (l / m - old) * (1 - std::exp(-10 * m));
}

void SleepingFleece::apply(frame::SheepInstance& instance, float rest, double time, float2 position,
                           const frame::FrameUniforms& uniforms, bool winter) const {
    if (!(rest > 0)) return;
    const float phase = instance.state.w;
    const frame::float4 wind = uniforms.wind;
    const frame::float4 clock = uniforms.time;
    const float q = position.x * wind.x + position.y * wind.y;
    const float m = std::sin(phase + (clock.z * 3 - 1.4f * q));
    const float o = std::sin(5 * phase + (clock.w * 4 - 2.9f * q));
    float breath = 0;
    if (!winter) {
        const double cycle = std::fmod(time * (static_cast<double>(phase) * 0.32 + 1.38), 2 * M_PI);
        const float a = phase * 6.28f + static_cast<float>(cycle);
        breath = rest * (std::sin(a) + 0.16f * std::sin(2 * a));
    }
    const float s = rest * clamp(wind.z, 0, 1.5f) * wind.x;
    instance.fleece = {rest, breath, (0.58f * m + 0.42f + 0.18f * o) * s, o * s};
    instance.brush = {contact.x, contact.y, pull.x * rest, pull.y * rest};
}

} // namespace fernlow::scene
