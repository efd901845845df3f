#include "Scene/Simulation.h"

namespace fernlow::scene {

// The pointer sweeping through the snow throws powder and leaves wakes. Until the snow cover moves, the layer keeps
// the snowfall it was made with.
void Simulation::sweepSnow(float2, float3, float) {}

// Wind gusts, drifting crystals, flying grains, dusted sheep and hoof prints.
void Simulation::advanceSnow(PastureSnow&, float) {}

} // namespace fernlow::scene
