/*
 * Keeps one dent in a fleece as a contact point and a pull: a pointer stroke sets both, and
 * relaxing fades the pull.
 */
#include "Scene/SleepingFleece.h"

#include <cmath>

namespace fernlow::scene {

namespace {

constexpr float reach = 1.18f;

} // namespace

void SleepingFleece::relax(float dt) {
    if (pull == float2{0, 0}) return;
    pull = pull * std::exp(-7 * dt);
    // Decay alone would only creep towards zero; below a length of 0.002 the pull is cleared.
    if (dot(pull, pull) < 0.000004f) pull = {0, 0};
}

void SleepingFleece::brush(float2 from, float2 to, float2 feet, float ppm, float centre, float halfWidth) {
    const float2 s = float2{1, -1} / ppm;
    const float2 l = (to - from) * s;
    const float m = length(l);
    if (!(m > 0.0001f && m < 1.8f)) return;
    const float2 r0 = (from - feet) * s;
    const float2 ellipse{halfWidth, 0.3f};
    const float2 start = float2{r0.x, r0.y - centre} / ellipse;
    const float2 dir = l / ellipse;
    // Nearest approach to the centre, measured with the ellipse scaled to a unit circle.
    float t = clamp(-dot(start, dir) / dot(dir, dir), 0, 1);
    const float2 nearest = start + dir * t;
    if (!(dot(nearest, nearest) < reach)) return;
    const float2 end = start + dir;
    if (dot(end, end) <= reach) t = 1;
    const float2 p = r0 + l * t;
    const float2 moved = contact - p;
    // The earlier pull counts only within 0.3 of its contact.
    const float2 old = dot(moved, moved) <= 0.09f ? pull : float2{0, 0};
    contact = p;
    pull = old + (l / m - old) * (1 - std::exp(-10 * m));
}

} // namespace fernlow::scene
