/*
 * Builds a creature-free frame for a christmas theme: step adds up scene time, and frame feeds
 * that time, the theme and the scaled size to sceneLight, filling in the uniforms alone.
 */
#include "Scene/ChristmasSimulation.h"

#include "Frame/FrameData.h"
#include "Scene/SceneLight.h"

namespace fernlow::scene {

ChristmasSimulation::ChristmasSimulation(float2 size, const Theme& theme, std::uint64_t seed)
    : size(size), theme(theme), seed(seed) {}

std::string ChristmasSimulation::summary() const { return "snow scene (no creatures)"; }

void ChristmasSimulation::step(float dt) { time += dt; }

frame::FrameData ChristmasSimulation::frame(float scale) const {
    frame::FrameData data;
    data.uniforms = sceneLight(size * scale, time, theme);
    return data;
}

} // namespace fernlow::scene
