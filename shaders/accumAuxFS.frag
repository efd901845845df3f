#version 450 core
#include "Common.glsl"

// The auxiliary target of one pass (ground x, ground z, view depth, sunlight) into its half-size running mean: each
// texel takes the mean of the four pass texels under it.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D pass;

layout(location = 0) out vec4 mean;

vec4 fourTexels() {
    ivec2 size = textureSize(pass, 0);
    ivec2 at = ivec2(gl_FragCoord.xy) * 2;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 4; ++k) sum += texelFetch(pass, min(at + ivec2(k & 1, k >> 1), size - 1), 0);
    return sum * 0.25;
}

void main() {
    mean = fourTexels();
    // One bad sample would poison the mean for good; that texel keeps the passes it had.
    if (any(isnan(mean)) || any(isinf(mean))) discard;
}
