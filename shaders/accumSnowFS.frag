#version 450 core
#include "Common.glsl"

// As the plain auxiliary mean, and the direct sunlight of the snow themes into its own target as well: the
// compositor lets the snow glitter only where the sun reaches.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D pass;

layout(location = 0) out vec4 mean;
layout(location = 1) out float direct;

void main() {
    ivec2 size = textureSize(pass, 0);
    ivec2 at = ivec2(gl_FragCoord.xy) * 2;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 4; ++k) sum += texelFetch(pass, min(at + ivec2(k & 1, k >> 1), size - 1), 0);
    mean = sum * 0.25;
    if (any(isnan(mean)) || any(isinf(mean))) discard;
    direct = mean.w;
}
