/*
 * Counts down the metres walked and, once they are used up and there is room, starts a skip and
 * sets the gap before the next one.
 */
#include "Scene/Sheep/PastureSkip.h"

#include <cmath>

namespace fernlow::scene {

void PastureSkip::walk(float distance, float room) {
    if (phase != 0) return;
    remaining -= distance;
    if (!(remaining <= 0 && room > 0.83f)) return;
    // The golden-ratio step spreads successive skips evenly over their range.
    const float stepped = variation + 0.618034f;
    variation = stepped - std::trunc(stepped);
    // Any nonzero phase marks a skip as running, so walk returns early until it is 0 again.
    phase = 0.001f;
    if (lamb) {
        if (echo || variation <= 0.45f) {
            echo = false;
            remaining = variation * 1.4f + 1.45f;
        } else {
            echo = room > 1.55f;
            remaining = room > 1.55f ? 0.13f : variation * 1.4f + 1.45f;
        }
    } else {
        echo = false;
        remaining = variation * 8 + 7;
    }
}

} // namespace fernlow::scene
