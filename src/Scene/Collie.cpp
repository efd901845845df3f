#include "Scene/Collie.h"

namespace fernlow::scene {

// The dog's walking comes with the scene play; while it is switched off no scene has a dog to step.
void Collie::step(float, Simulation&, bool) {}
void Collie::sharedStep(float, double, std::uint64_t) {}

} // namespace fernlow::scene
