#version 450 core
#include "Common.glsl"

// The mask keeps the strongest mark at every texel (the pipeline blends by maximum): a nose-wide line, soft at
// its edge, with round ends.
layout(location = 0) in vec2 local;
layout(location = 1) flat in float span;
layout(location = 2) flat in float radius;
layout(location = 0) out vec4 mask;

void main() {
    float d = length(vec2(local.x - clamp(local.x, 0.0, span), local.y));
    float coverage = 1.0 - smooth01((d - 0.72 * radius) / (0.28 * radius));
    mask = vec4(coverage, 0.0, 0.0, 0.0);
}
