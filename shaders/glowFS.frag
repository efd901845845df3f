#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Added light, the target's alpha kept. A glow is a core disc of radius pos.z and a halo fading out to pos.w, weighed
// by tail.z and tail.w, both drawn round the streak from the centre to tail.xy; shape.y adds four fine rays and
// shape.z softens the core's edge (1 is a blurred disc). A glow with no weights at all is a plain soft spot of radius
// pos.z.
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer GlowFragmentBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) in vec2 offset;
layout(location = 1) flat in int glowIndex;
layout(location = 0) out vec4 color;

void main() {
    GlowInstance glow = glows[glowIndex];
    vec4 tint = glow.color;
    float core = max(glow.pos.z, 0.25);
    float halo = max(glow.pos.w, core);
    // Distance to the streak; a glow without one is round.
    vec2 streak = glow.tail.xy;
    float along = dot(streak, streak) > 1e-6 ? clamp(dot(offset, streak) / dot(streak, streak), 0.0, 1.0) : 0.0;
    vec2 p = offset - streak * along;
    float d = length(p);
    float light;
    if (glow.tail.z == 0.0 && glow.tail.w == 0.0) {
        float fall = 1.0 - smooth01(d / core);
        light = fall * fall;
    } else {
        float blur = clamp(glow.shape.z, 0.0, 1.0);
        float edge = max(1.0, core * (0.15 + 0.85 * blur));
        float disc = 1.0 - smooth01((d - core) / edge + 0.5);
        float fade = 1.0 - smooth01(d / halo);
        light = glow.tail.z * disc + glow.tail.w * fade * fade;
        float rays = glow.shape.y;
        if (rays > 0.0) {
            float thin = 0.35 * core + 0.5;
            float spread = 1.0 - smooth01(d / (1.6 * halo));
            float cross_ = exp(-abs(p.x) / thin) + exp(-abs(p.y) / thin);
            light += rays * 0.6 * cross_ * spread * spread;
        }
    }
    color = vec4(tint.rgb * (tint.a * light), 0.0);
}
