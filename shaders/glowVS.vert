#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A square around each glow: pos holds its centre in pixels and its radius.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer GlowVertexBlock { GlowInstance items[]; } glowsBlock;
#define glows glowsBlock.items

layout(location = 0) out vec2 offset;
layout(location = 1) flat out int glowIndex;

void main() {
    glowIndex = instanceIndex();
    vec4 pos = glows[glowIndex].pos;
    float radius = max(pos.z, 0.0);
    offset = (quadCorner(gl_VertexID) * 2.0 - 1.0);
    gl_Position = pixelToClip(pos.xy + offset * radius, u.viewport);
}
