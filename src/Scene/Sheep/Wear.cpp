/*
 * Steps damped followers of the sheep's turning, hopping and walking, comparing its heading and
 * hop with those of the previous step.
 */
#include "Scene/Sheep/Wear.h"

#include "Scene/Sheep/Sheep.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

void Wear::step(float dt, const Sheep& sheep, bool still) {
    if (!(dt > 0)) return;
    const float h = std::min(dt, 0.05f);
    const float k = still ? 0.35f : 1;
    clock += h;

    float turn = 0;
    if (lastHeading) {
        const float d = sheep.heading - *lastHeading;
        // The sine and cosine wrap the difference, so going from 3.1 to -3.1 counts as a turn of
        // 0.083 and not -6.2.
        turn = std::atan2(std::sin(d), std::cos(d)) / h * -0.55f;
    }
    lastHeading = sheep.heading;

    const float hopRate = (sheep.hop - lastHop) / h;
    lastHop = sheep.hop;

    const float drive =
        6 * k * (0.12f * hopRate + turn + 1.6f * std::sin(sheep.walkPhase) * sheep.walkAmp + 1.5f * sheep.play.press);
    swingVel += h * (drive - 38 * swing - 5.2f * swingVel);
    // Uses the velocity just updated, which keeps the spring steadier than the old one would; the
    // clamp bounds the swing but leaves the velocity.
    swing = std::clamp(swing + h * swingVel, -0.9f, 0.9f);

    lag += std::min(4 * h, 1.0f) * (k * (std::min(0.05f * std::fabs(hopRate), 0.4f) + 0.9f * sheep.walkAmp) - lag);

    tilt += std::min(6 * h, 1.0f) *
            (0.18f * swing +
             k * (0.06f * std::sin(1.3f * clock + 9 * sheep.seed) + 0.025f * std::sin(2.9f * clock + 3 * sheep.seed)) -
             tilt);

    bloomLeft = std::max(0.0f, bloomLeft - h);
    openGoal = bloomLeft > 0 ? 1 : 0.25f;
    const float rate = open < openGoal ? 5 : 1.4f;
    open += (openGoal - open) * std::min(h * rate, 1.0f);
}

// Taking the larger value means a short bloom can't cut a longer one off.
void Wear::bloom(float seconds) { bloomLeft = std::max(bloomLeft, seconds); }

} // namespace fernlow::scene
