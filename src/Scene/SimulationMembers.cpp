#include "Scene/Simulation.h"

namespace fernlow::scene {

// A newer pasture snapshot adds, changes and removes members' sheep and replays fresh nudges; a change of shared
// room rebuilds the meadow. Until members' sheep are built the scene keeps its own meadow and snapshot.
void Simulation::applyCircle(const circle::CircleSnapshot&) {}

// Walks members' sheep between their spots, puts them to sleep with their owners and shows their moods.
void Simulation::updateMembers(float) {}

} // namespace fernlow::scene
