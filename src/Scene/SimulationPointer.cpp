#include "Scene/Simulation.h"

namespace fernlow::scene {

// Hit testing and the press, drag and release on clouds, sheep, dews and the bubble come with the pointer handling;
// until then the scene takes no press, finds nothing under a point and leaves the pointer where the host left it.
void Simulation::pointerMoved(std::optional<float2>) {}
std::optional<HitTarget> Simulation::hitTest(float2) const { return std::nullopt; }
std::optional<ScreenRect> Simulation::rect(HitTarget) const { return std::nullopt; }
bool Simulation::pointerDown(float2) { return false; }
void Simulation::pointerDragged(float2) {}
void Simulation::pointerUp(float2) {}

// Desktop files go to the desktop guests, but not into a shared room, so that they do not mix into it.
void Simulation::fileLifted(float2 from) {
    if (!circle.flock) {
        desktopGuests.lifted(from);
    }
}

void Simulation::fileCarried(std::optional<float2> to) {
    if (!circle.flock) {
        desktopGuests.carried(to);
    }
}

void Simulation::fileDropped(std::optional<float2> at) {
    if (!circle.flock) {
        desktopGuests.dropped(at);
    }
}

void Simulation::clearInteraction() {
    menuSheep.reset();
    heldSheep.reset();
    hovered.reset();
    gesture.reset();
    dragging.reset();
    if (dog) {
        dog->held = false;
    }
    blobs.clear();
    vapors.clear();
}

std::optional<Simulation::DogSpot> Simulation::dogSpot() const { return std::nullopt; }

std::vector<float2> Simulation::keptFiles() const { return desktopGuests.kept(); }

void Simulation::restoreFiles(const std::vector<float2>& points) { desktopGuests.restore(points); }

} // namespace fernlow::scene
