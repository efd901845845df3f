#version 450 core
#include "Common.glsl"

// The cloud from the two sheets, blended by time. A drawable pixel p lies at sheet texel (p - shift) x scale.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D earlier;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D later;

layout(location = 0) in vec2 pixel;
layout(location = 1) flat in vec4 shift;
layout(location = 2) flat in vec4 blend;
layout(location = 0) out vec4 color;

void main() {
    vec4 a = texture(earlier, (pixel - shift.xy) * blend.z / vec2(textureSize(earlier, 0)));
    vec4 b = texture(later, (pixel - shift.zw) * blend.w / vec2(textureSize(later, 0)));
    color = mix(a, b, clamp(blend.x, 0.0, 1.0)) * clamp(blend.y, 0.0, 1.0);
}
