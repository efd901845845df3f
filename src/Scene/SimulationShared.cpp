/*
 * Leaves the shared-room steps without effect: calls change nothing, and a pose asked for comes
 * back value-initialised.
 */
#include "Scene/Simulation.h"

namespace fernlow::scene {

void Simulation::prepareShared(circle::FlockRoom&) {}
void Simulation::reconcile(circle::FlockRoom&, bool) {}
Simulation::SharedPose Simulation::sharedMemberPose(const std::string&, const circle::CircleMember&) { return {}; }
void Simulation::walkShared(Sheep&, float2, float2, bool, float) {}

} // namespace fernlow::scene
