/*
 * Draws a theme's light alone: the frame gets only uniforms, worked out from the scaled size and
 * the time that step adds up.
 */
#include "Scene/QuietScene.h"

#include "Frame/FrameData.h"
#include "Scene/SceneLight.h"

#include <utility>

namespace fernlow::scene {

QuietScene::QuietScene(float2 size, const Theme& theme, std::uint64_t seed, std::string summary)
    : size(size), theme(theme), seed(seed), summaryText(std::move(summary)) {}

frame::FrameData QuietScene::frame(float scale) const {
    frame::FrameData data;
    data.uniforms = sceneLight(size * scale, time, theme);
    return data;
}

} // namespace fernlow::scene
