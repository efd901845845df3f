/*
 * Reports no anchor, target or choices; choosing an item closes the menu without calling the
 * callback.
 */
#include "Scene/Simulation.h"

namespace fernlow::scene {

std::optional<Simulation::MenuAnchor> Simulation::menuAnchor() const { return std::nullopt; }
std::optional<HitTarget> Simulation::menuTarget() const { return std::nullopt; }
std::vector<SheepChoice> Simulation::menuChoices() const { return {}; }
void Simulation::chooseMenuItem(const SheepChoice&, const std::function<void()>&) { closeMenu(); }
void Simulation::sendMenuSheepToCloud() {}
void Simulation::setMenuSheepMood(circle::CircleMember::Mood) {}
// Held sheep and hold time are cleared together, so no old hold outlasts the menu.
void Simulation::closeMenu() {
    menuSheep.reset();
    heldSheep.reset();
    heldFor = 0;
}

} // namespace fernlow::scene
