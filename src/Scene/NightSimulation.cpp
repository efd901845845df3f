/*
 * Advances a clock by each step and builds frames in which just the shared light uniforms are set.
 */
#include "Scene/NightSimulation.h"

#include "Frame/FrameData.h"
#include "Scene/SceneLight.h"

namespace fernlow::scene {

NightSimulation::NightSimulation(float2 size, const Theme& theme, std::uint64_t seed)
    : size(size), theme(theme), seed(seed) {}

std::string NightSimulation::summary() const { return "fireflies scene (no creatures)"; }

void NightSimulation::step(float dt) { time += dt; }

frame::FrameData NightSimulation::frame(float scale) const {
    frame::FrameData data;
    // The size is held in points, so it is scaled first: 800 points at scale 2 become 1600 pixels.
    data.uniforms = sceneLight(size * scale, time, theme);
    return data;
}

} // namespace fernlow::scene
