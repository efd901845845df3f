#include "Scene/Simulation.h"

namespace fernlow::scene {

// Moves every sheep through its behaviour each sub-step: grazing, walking, alert, fleeing, stepping aside, sniffing,
// the pointer's holds and the sheep that go back to the sky. Until that behaviour is built the sheep stand as placed.
void Simulation::updateSheep(float) {}

} // namespace fernlow::scene
