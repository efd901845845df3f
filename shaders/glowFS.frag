#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Added light, the target's alpha kept. A glow is a bright core inside a soft halo, with optional cross-shaped rays
// (shape.y) and a streak toward tail.xy: tail.z is its width as a share of the halo and tail.w its strength. A
// streak of no length is a wide bloom around the core. Out of focus (shape.z) the core spreads into a flat disc.
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer GlowFragmentBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) in vec2 offset;
layout(location = 1) flat in int glowIndex;
layout(location = 0) out vec4 color;

void main() {
    GlowInstance glow = glows[glowIndex];
    float core = max(glow.pos.z, 0.35);
    float halo = max(glow.pos.w, core);
    float blur = clamp(glow.shape.z, 0.0, 1.0);
    float r = length(offset);

    float sharp = exp(-2.0 * r * r / (core * core));
    float disc = 1.0 - smooth01((r - 0.8 * core) / (0.4 * core + 0.5));
    float lit = mix(sharp, 0.6 * disc, blur);
    float fall = 1.0 - smooth01(r / halo);
    lit += 0.35 * fall * fall;

    float rays = max(glow.shape.y, 0.0) * (1.0 - blur);
    if (rays > 0.0) {
        float reach = 1.8 * halo;
        float thin = max(0.35 * core, 0.45);
        vec2 a = abs(offset);
        float across = exp(-a.y / thin) * (1.0 - smooth01(a.x / reach));
        float down = exp(-a.x / thin) * (1.0 - smooth01(a.y / reach));
        lit += 0.5 * rays * (across + down);
    }
    lit *= max(glow.color.a, 0.0);

    vec2 tail = glow.tail.xy;
    float span = dot(tail, tail);
    bool streaks = span > 0.25;
    float t = streaks ? clamp(dot(offset, tail) / span, 0.0, 1.0) : 0.0;
    float off = length(offset - tail * t);
    float width = max(halo * clamp(glow.tail.z, 0.05, 4.0) * (1.0 - 0.6 * t), 0.6);
    float streak = exp(-2.0 * off * off / (width * width)) * (1.0 - t) * (1.0 - t);
    lit += max(glow.tail.w, 0.0) * streak * (streaks ? 3.0 : 1.0);

    color = vec4(glow.color.rgb * lit, 0.0);
}
