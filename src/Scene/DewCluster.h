#pragma once

namespace fernlow::scene {

// The friends' unopened touches shown as dews beside the user's sheep, with the tap-back bubble. The drops, their
// opening and their drawing come with the received touches; until a touch arrives the cluster is empty and still.
class DewCluster {
public:
    // No dew, no opening or flying dew and no bubble.
    bool isEmpty() const;
    // Whether the dews still animate at a scene time.
    bool isLively(double time) const;
    // A press on the cluster is held.
    bool isPressed() const;
};

} // namespace fernlow::scene
