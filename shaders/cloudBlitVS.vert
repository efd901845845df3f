#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// One quad per pictured cloud, over its current screen box.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer BlitVertexBlock { CloudBlit blits[]; };

layout(location = 0) out vec2 pixel;
layout(location = 1) flat out vec4 shift;
layout(location = 2) flat out vec4 blend;

void main() {
    CloudBlit blit = blits[instanceIndex()];
    shift = blit.shift;
    blend = blit.mix;
    pixel = mix(blit.rect.xy, blit.rect.zw, quadCorner(gl_VertexID));
    gl_Position = pixelToClip(pixel, u.viewport);
}
