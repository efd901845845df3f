#include "Scene/Simulation.h"

namespace fernlow::scene {

// Live play between the user and a friend's sheep: the gesture, its events and the play poses it animates. Until it
// is built no press starts a gesture and no pose moves.
bool Simulation::beginPlay(Sheep&, float2) { return false; }
void Simulation::movePlay(std::optional<float2>, bool) {}
void Simulation::cancelGesture() {}
void Simulation::advancePlay(float) {}

} // namespace fernlow::scene
