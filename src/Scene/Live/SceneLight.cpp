/*
 * Builds the shared uniforms from the drawable size, the scene clock and the theme's sprite
 * lights.
 */
#include "Scene/Live/SceneLight.h"

#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

// Floor rather than truncation keeps negative input in range too: -1 with period 5 gives 4.
double wrap(double x, double period) { return x - period * std::floor(x / period); }

} // namespace

frame::FrameUniforms sceneLight(float2 pixels, double clock, const Theme& theme) {
    constexpr double twoPi = 2 * std::numbers::pi;
    frame::FrameUniforms u;
    u.viewport = {pixels.x, pixels.y, 1 / pixels.x, 1 / pixels.y};
    // Wrapping happens in double before the cast, so a long-running clock keeps its fine steps in
    // float.
    u.time = {static_cast<float>(wrap(clock, 4096)), static_cast<float>(wrap(0.012 * clock, 5)),
              static_cast<float>(wrap(1.1 * clock, twoPi)), static_cast<float>(wrap(1.7 * clock, twoPi))};
    u.lightWarm = {theme.spriteWarm.x, theme.spriteWarm.y, theme.spriteWarm.z, 1};
    u.lightCool = {theme.spriteCool.x, theme.spriteCool.y, theme.spriteCool.z, 1};
    u.bounce = {theme.spriteBounce.x, theme.spriteBounce.y, theme.spriteBounce.z, 1};
    return u;
}

} // namespace fernlow::scene
