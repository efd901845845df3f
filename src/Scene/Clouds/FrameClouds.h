#pragma once

#include "Frame/FrameData.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

class Simulation;

// The sky's part of a frame: every cloud with its puffs and its picture key, the pieces pulled out of it, the
// vapours of sheep going home, and the soft shadows under loose pieces. Lengths in the records are drawable pixels.

// How much cloud shadow lies on a ground point (x, z), from the frame's shadow entries: 0 up to the frame's shadow
// strength.
float cloudShade(const frame::FrameUniforms& uniforms, float2 ground);

// The back clouds with their keys, the split, the front clouds with the pieces still hanging from them, the loose
// pieces and the vapours, after the uniforms are filled. Whatever would not fit the compositor's buffers whole is
// left out, so that no record refers to puffs that are never uploaded.
void addClouds(const Simulation& scene, frame::FrameData& frame, float scale);

// The shadows under loose pieces, appended to the frame's sprites (pasture themes only).
void addPieceShadows(const Simulation& scene, frame::FrameData& frame, float scale);

} // namespace fernlow::scene
