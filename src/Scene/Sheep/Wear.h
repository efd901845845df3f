#pragma once

#include <optional>

namespace fernlow::scene {

class Sheep;

// The spring state of one sheep's worn scarf and flower: their swing, lag and tilt as the sheep turns, hops and
// walks, and how far the flower is open. Stepped with its sheep and read by the sheep's frame record.
class Wear {
public:
    float swing = 0;
    float swingVel = 0;
    float lag = 0;
    float tilt = 0;
    float open = 0.25f;
    float openGoal = 0.25f;
    float bloomLeft = 0;
    std::optional<float> lastHeading;
    float lastHop = 0;
    float clock = 0;

    // Advances by at most 0.05 s of the dt given; a still sheep drives its items at about a third of the strength.
    void step(float dt, const Sheep& sheep, bool still);
    // Keeps the flower open for at least that many more seconds.
    void bloom(float seconds = 2.4f);
};

} // namespace fernlow::scene
