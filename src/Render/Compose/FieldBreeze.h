#pragma once

#include "Frame/GpuRecords.h"

#include <array>

namespace fernlow::render {

struct Meadow;

// The breeze over the baked grass on both paths: the plate grid's vertex stage rolls gusts over the field's ground
// points (shaders/breezeField.glsl) from the block made here. Its clock advances in steps of 1 / rate seconds, so a
// host that redraws only what changed has the field to redraw a few times a second, not every frame.
struct FieldBreeze {
    // Steps of the breeze's clock a second; 0 stills the field.
    static inline float rate = 6;
    // How strongly the breeze moves the baked grass, times the frame's wind strength; 0 switches it off.
    static inline float strength = 1;
    // Where the breeze fades out, metres from the eye.
    static constexpr float farDepth = 180;
    // Where it starts on the flat path; the deep path starts it where the live blades hand the grass to the plate.
    static constexpr float nearDepth = 2.5f;

    // (clock, strength, near depth, far depth) for the frame: no strength on the snow scene's ground (it has a tree
    // layer) and a weaker one on the first-snow pastures, whose grass shows only in patches.
    static std::array<float, 4> block(const frame::FrameUniforms& uniforms, const Meadow& meadow, bool deep);
    // The clock's step that holds a scene time.
    static float clock(float seconds);
};

} // namespace fernlow::render
