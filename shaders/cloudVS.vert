#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// One quad over each cloud's screen box.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer CloudVertexBlock { CloudInstance items[]; } cloudsBlock;
#define clouds cloudsBlock.items

layout(location = 0) out vec2 pixel;
layout(location = 1) flat out int cloudIndex;

void main() {
    cloudIndex = instanceIndex();
    vec4 rect = clouds[cloudIndex].rect;
    pixel = mix(rect.xy, rect.zw, quadCorner(gl_VertexID));
    gl_Position = pixelToClip(pixel, u.viewport);
}
