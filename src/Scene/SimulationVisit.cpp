#include "Scene/Simulation.h"

namespace fernlow::scene {

// Fires due visit reminders, lets requests lapse, and starts and runs a sheep's visit at the glass. Until visits are
// built none starts.
void Simulation::advanceVisit() {}

} // namespace fernlow::scene
