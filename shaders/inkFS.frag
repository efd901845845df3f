#version 450 core
#include "Common.glsl"

// The mask keeps the strongest mark at every texel (the pipeline blends by maximum).
layout(location = 0) in vec2 offset;
layout(location = 1) flat in float strength;
layout(location = 0) out vec4 mask;

void main() {
    float coverage = 1.0 - smooth01(length(offset) * 1.4 - 0.4);
    mask = vec4(coverage * strength, 0.0, 0.0, 0.0);
}
