#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A box around each glow that holds its core (pos.z), its halo (pos.w), its rays and its streak back to the point
// tail.xy pixels from its centre. The glow stands at the depth-buffer value in shape.x, so that near grass and
// sheep hide the lights behind them where a depth test is on.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer GlowVertexBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) out vec2 offset;
layout(location = 1) flat out int glowIndex;

void main() {
    glowIndex = instanceIndex();
    GlowInstance glow = glows[glowIndex];
    float core = max(glow.pos.z, 0.0);
    float halo = max(glow.pos.w, 0.0);
    float reach = max(max(2.5 * core, halo), 0.5);
    if (glow.shape.y > 0.0) reach = max(reach, 1.8 * halo);
    vec2 tail = glow.tail.xy;
    vec2 lo = min(vec2(0.0), tail) - reach - 1.0;
    vec2 hi = max(vec2(0.0), tail) + reach + 1.0;
    offset = mix(lo, hi, quadCorner(gl_VertexID));
    gl_Position = pixelToClip(glow.pos.xy + offset, u.viewport);
    gl_Position.z = clamp(glow.shape.x, 0.0, 1.0);
}
