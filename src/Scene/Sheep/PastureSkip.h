#pragma once

namespace fernlow::scene {

// The rhythm of the little skips a walking sheep makes: a skip starts once enough ground was walked, and a lamb
// sometimes adds a quick second one.
struct PastureSkip {
    float phase = 0;      // 0 while not skipping, else the skip's progress 0 to 1
    float remaining = 0;  // metres to walk before the next skip
    bool echo = false;    // a quick second skip follows
    float variation = 0;  // 0 to 1
    bool lamb = false;

    // After walking `distance` metres with `room` metres left before the target. The walking sheep advances
    // `phase` itself and ends the skip at 1.
    void walk(float distance, float room);

    friend bool operator==(const PastureSkip&, const PastureSkip&) = default;
};

} // namespace fernlow::scene
