#version 450 core
#include "Common.glsl"

// One pass into the running mean: the pipeline blends it in with the pass's weight 1 / (k + 1).
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D pass;

layout(location = 0) out vec4 mean;

void main() {
    mean = texelFetch(pass, ivec2(gl_FragCoord.xy), 0);
    // One bad sample would poison the mean for good; that pixel keeps the passes it had.
    if (any(isnan(mean)) || any(isinf(mean))) discard;
}
