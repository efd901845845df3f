#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A box around each glow: pos holds its centre in pixels, its core radius and its halo radius; a streak (tail.xy,
// pixels) stretches the box along it. The glow stands at the depth value in shape.x, so that near grass in front of
// a low light covers it (0 draws it in front of everything).
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer GlowVertexBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) out vec2 offset; // pixels from the glow's centre
layout(location = 1) flat out int glowIndex;

void main() {
    glowIndex = instanceIndex();
    GlowInstance glow = glows[glowIndex];
    float reach = max(max(glow.pos.z, glow.pos.w), 0.0) + 1.0;
    vec2 streak = glow.tail.xy;
    vec2 half_ = vec2(reach) + abs(streak) * 0.5;
    offset = streak * 0.5 + (quadCorner(gl_VertexID) * 2.0 - 1.0) * half_;
    gl_Position = pixelToClip(glow.pos.xy + offset, u.viewport);
    gl_Position.z = clamp(glow.shape.x, 0.0, 1.0);
}
