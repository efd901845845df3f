#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Blade colour from root to tip. Blending weighs it by what the plate leaves uncovered (its alpha).
FRAGMENT_FRAME_UNIFORMS;

layout(location = 0) in float height;
layout(location = 0) out vec4 color;

void main() {
    vec3 root = vec3(0.10, 0.22, 0.05);
    vec3 tip = vec3(0.42, 0.55, 0.16);
    vec3 light = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
    color = vec4(mix(root, tip, height) * light, 1.0);
}
