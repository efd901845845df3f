#pragma once

#include "Frame/GpuRecords.h"

#include <span>

namespace fernlow::render {

class LiveBlades;

// Sheep part the live grass they stand and graze in: each sheep near the camera adds two presses to the frame's
// press block, one under its body and hooves and one where its head is (wider and deeper while it grazes), so that
// the near blades bend away from its face instead of burying it. The scene's own presses (the desktop files, the
// touch ripple) come first and keep their places; the sheep fill the entries left, nearest sheep first.
struct SheepPresses {
    // The entries a sheep takes.
    static constexpr int perSheep = 2;
    // The press block's capacity.
    static constexpr int capacity = 24;

    // Adds the presses of the drawn sheep (as uploaded, farthest first) to the uniforms, whose viewport is the
    // drawable's size; sheep that stand off the live blades' ground, float in the air or are put to bed press
    // nothing. Returns how many entries were added.
    static int add(frame::FrameUniforms& uniforms, std::span<const frame::SheepInstance> sheep,
                   const LiveBlades& blades);
};

} // namespace fernlow::render
