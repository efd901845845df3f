#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The picture holds the cloud at full opacity: its fade is applied when the picture is copied out.
FRAGMENT_FRAME_UNIFORMS;
#include "CloudShape.glsl"
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer CloudFragmentBlock { CloudInstance items[]; } cloudsBlock;
#define clouds cloudsBlock.items
layout(std430, binding = FRAGMENT_BUFFER(3)) readonly buffer SheetFragmentBlock { vec4 sheetMap; vec4 sheetClock; } sheet;

layout(location = 0) in vec2 pixel;
layout(location = 1) flat in int cloudIndex;
layout(location = 0) out vec4 color;

void main() {
    CloudInstance cloud = clouds[cloudIndex];
    float alpha = cloudCoverage(cloud, pixel, sheet.sheetClock.x);
    color = vec4(cloudLight(cloud, pixel) * alpha, alpha);
}
