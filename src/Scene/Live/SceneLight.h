#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

// The frame uniforms every scene fills alike before its own: the drawable's size, the clocks the shaders animate by
// and the sprite lights of the theme.
frame::FrameUniforms sceneLight(float2 pixels, double clock, const Theme& theme);

} // namespace fernlow::scene
