#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "CloudShape.glsl"

// The picture holds the cloud at full opacity: its fade is applied when the picture is copied out.
FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer CloudFragmentBlock { CloudInstance clouds[]; };
layout(std430, binding = FRAGMENT_BUFFER(3)) readonly buffer SheetFragmentBlock { vec4 sheetMap; vec4 sheetClock; };

layout(location = 0) in vec2 pixel;
layout(location = 1) flat in int cloudIndex;
layout(location = 0) out vec4 color;

void main() {
    CloudInstance cloud = clouds[cloudIndex];
    float alpha = cloudCoverage(cloud, pixel, sheetClock.x);
    color = vec4(cloudLight(cloud, pixel, u) * alpha, alpha);
}
