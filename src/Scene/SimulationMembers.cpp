/*
 * Gives fixed answers for members: each spot is (0, -15), and only updateDrop changes anything,
 * clearing the sheep's drop time and reporting false.
 */
#include "Scene/Simulation.h"

namespace fernlow::scene {

void Simulation::applyCircle(const circle::CircleSnapshot&) {}
void Simulation::updateMembers(float) {}
float2 Simulation::memberSpot(const std::string&, circle::CircleMember::Presence, std::int64_t) { return {0, -15}; }
void Simulation::scheduleDrop(Sheep&, double) {}
bool Simulation::updateDrop(Sheep& sheep, double) {
    sheep.dropAt.reset();
    return false;
}
bool Simulation::friendShow(Sheep&, float) { return false; }

} // namespace fernlow::scene
