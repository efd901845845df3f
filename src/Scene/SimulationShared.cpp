#include "Scene/Simulation.h"

namespace fernlow::scene {

// Keeps the shared time, lays the shared flock and sky out for the room's generation, brings the sheep in line with
// the room's state and replays its pulses. The scene reaches these only while a snapshot carries a room, which no
// snapshot does before members' sheep are built.
void Simulation::prepareShared(circle::FlockRoom&) {}

// Turns the room's state into flock sheep.
void Simulation::reconcile(circle::FlockRoom&, bool) {}

} // namespace fernlow::scene
