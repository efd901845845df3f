/*
 * Accepts touch and nuzzle calls and does nothing with them, so the sheep passed in stay
 * unchanged.
 */
#include "Scene/Simulation.h"

namespace fernlow::scene {

void Simulation::playTouch(const std::string&, const std::string&, bool) {}
void Simulation::rendezvous(Sheep&, Sheep&, bool, bool) {}
void Simulation::startNuzzle(Sheep&, Sheep&, Nuzzle::Style, bool, int) {}
void Simulation::stageNuzzles(const SheepLook&, bool) {}

} // namespace fernlow::scene
