#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

// The wool of a sleeping sheep that the pointer can brush: where it was last touched and which way it is stroked.
struct SleepingFleece {
    float2 contact; // metres from the feet, x right, y up
    float2 pull;    // stroke direction, length up to 1

    // Lets the stroked wool settle back over a step of dt seconds.
    void relax(float dt);
    // A pointer stroke from `from` to `to` (screen points) over a sheep whose feet stand at `feet`, with `ppm`
    // points per metre; the fleece is an ellipse of half-width `halfWidth` and half-height 0.3 m around the height
    // `centre`. Strokes that miss the fleece, or are too long for one step, leave it alone.
    void brush(float2 from, float2 to, float2 feet, float ppm, float centre, float halfWidth);

    // Writes the breathing and the brushed wool into the sheep's GPU instance (its fleece and brush records), only
    // while the sheep rests (rest above 0). The wind sways the wool even in winter, when the breath stills.
    void apply(frame::SheepInstance& instance, float rest, double time, float2 position,
               const frame::FrameUniforms& uniforms, bool winter) const;

    friend bool operator==(const SleepingFleece&, const SleepingFleece&) = default;
};

} // namespace fernlow::scene
