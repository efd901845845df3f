#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Added light: colour times strength, falling off to nothing at the radius. The target's alpha is kept.
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer GlowFragmentBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) in vec2 offset;
layout(location = 1) flat in int glowIndex;
layout(location = 0) out vec4 color;

void main() {
    vec4 tint = glows[glowIndex].color;
    float fall = 1.0 - smooth01(length(offset));
    color = vec4(tint.rgb * (tint.a * fall * fall), 0.0);
}
