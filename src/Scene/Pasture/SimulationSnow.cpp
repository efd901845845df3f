#include "Scene/Pasture/Simulation.h"

namespace fernlow::scene {

void Simulation::sweepSnow(float2 cursor, float3 ground, float dt) {
    if (!snowfall_) {
        return;
    }
    // A dragged piece, or the pointer over the bedroom, sweeps nothing.
    const bool held = isDragging() || (eve && eve->room.contains(cursor / size));
    snowfall_->sweep(cursor, ground, dt, held);
}

void Simulation::advanceSnow(float dt) {
    if (!snowfall_) {
        return;
    }
    // Members sharing a room feel the same wind, so its clock is the room's there.
    const double clock = circle.flock ? members_.sharedTime() : time - snowfall_->start();
    auto spotOf = [this](const Sheep& s) -> std::optional<PastureSnow::Spot> {
        const std::optional<SheepSpot> spot = screenSpot(s);
        if (!spot) {
            return std::nullopt;
        }
        return PastureSnow::Spot{spot->feet, spot->ppm};
    };
    const PastureSnow::Step snowStep{clock, skyUnit(), flock_.sheep(), spotOf};
    snowfall_->advance(snowStep, dt);
}

} // namespace fernlow::scene
