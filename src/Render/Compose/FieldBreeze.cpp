/*
 * Rounds scene time down to whole steps and packs it with the wind's strength and the fade depths
 * for the shader.
 */
#include "Render/Compose/FieldBreeze.h"

#include "Render/Bake/LiveBlades.h"
#include "Render/Bake/Meadow.h"

#include <algorithm>
#include <cmath>

namespace fernlow::render {

float FieldBreeze::clock(float seconds) {
    if (!(rate > 0) || !std::isfinite(seconds)) return 0;
    // At a rate of 6, 1.3 s gives floor(7.8) / 6 = 1.1667, held until 1.3333 s.
    return std::floor(seconds * rate) / rate;
}

std::array<float, 4> FieldBreeze::block(const frame::FrameUniforms& uniforms, const Meadow& meadow, bool deep) {
    float amount = std::isfinite(uniforms.wind.z) ? std::clamp(uniforms.wind.z, 0.0f, 2.0f) * strength : 0.0f;
    if (meadow.tree) amount = 0;
    if (meadow.sunlight) amount *= 0.4f;
    if (!(rate > 0)) amount = 0;
    const float near = deep && meadow.blades ? meadow.blades->zone().z : nearDepth;
    return {clock(uniforms.time.x), amount, near, farDepth};
}

} // namespace fernlow::render
