#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "SheepShape.glsl"

FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer SheepFragmentBlock { SheepInstance sheep[]; };

layout(location = 0) in vec2 metres;
layout(location = 1) flat in int sheepIndex;
layout(location = 0) out vec4 color;

void main() {
    color = sheepColor(sheep[sheepIndex], metres, u);
}
