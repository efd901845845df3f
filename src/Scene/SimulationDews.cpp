#include "Scene/Simulation.h"

namespace fernlow::scene {

// Received touches shown as dews beside the user's sheep, and the tap-back bubble. Until they are built the touch
// mailbox is not read and the cluster stays empty, so nothing of it is hit, pressed or drawn.
void Simulation::updateTouches(float) {}
std::optional<HitTarget> Simulation::dewHit(float2) const { return std::nullopt; }
void Simulation::dewHover(std::optional<float2>) {}
void Simulation::dewDown(float2) {}
void Simulation::dewDrag(float2) {}
void Simulation::dewUp(float2) {}
std::optional<ScreenRect> Simulation::dewRect() const { return std::nullopt; }
std::optional<ScreenRect> Simulation::bubbleRect() const { return std::nullopt; }
void Simulation::bubbleTap() {}
void Simulation::dewSprites(float, std::vector<frame::SpriteInstance>&) const {}

} // namespace fernlow::scene
