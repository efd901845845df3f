#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A quad around each sheep's feet, sized by its pixels per metre; its depth is the sheep's own depth value.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer SheepVertexBlock { SheepInstance items[]; } sheepBlock;
#define sheep sheepBlock.items

layout(location = 0) out vec2 metres;
layout(location = 1) flat out int sheepIndex;

void main() {
    sheepIndex = instanceIndex();
    SheepInstance s = sheep[sheepIndex];
    float ppm = max(s.place.z, 0.0);
    vec2 corner = quadCorner(gl_VertexID);
    metres = vec2(mix(-0.95, 0.95, corner.x), mix(1.35, -0.15, corner.y));
    vec2 pixel = s.place.xy + vec2(metres.x, -metres.y) * ppm;
    gl_Position = pixelToClip(pixel, u.viewport);
    gl_Position.z = clamp(s.depth.x, 0.0, 1.0);
}
