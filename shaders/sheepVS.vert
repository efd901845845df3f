#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"
#include "SheepFrame.glsl"
#include "SheepPose.glsl"

// A quad around each sheep's feet, sized by its pixels per metre, roomy enough for a skip, a raised head with its
// flower and the ground shadow; its depth is the sheep's own depth value.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer SheepVertexBlock { SheepInstance items[]; } sheepBlock;
#define sheep sheepBlock.items

layout(location = 0) out vec2 metres;
layout(location = 1) flat out int sheepIndex;
SHEEP_POSE_VARYINGS(out);

void main() {
    sheepIndex = instanceIndex();
    SheepInstance s = sheep[sheepIndex];
    SheepPose pose = sheepPose(s);
    sheepPuffs = pose.puffs;
    sheepTail = pose.tail;
    sheepHips = pose.hips;
    sheepHooves = pose.hooves;
    float ppm = max(s.place.z, 0.0);
    // The lens blur spreads the sheep beyond its outline.
    float blur = clamp(s.place.w, 0.0, 24.0) / max(ppm, 1.0);
    float top = 1.2 + max(s.extra.w, 0.0) + blur;
    vec2 corner = quadCorner(gl_VertexID);
    metres = vec2(mix(-0.95 - blur, 0.95 + blur + abs(s.depth.w), corner.x), mix(top, -0.22 - blur, corner.y));
    if (s.depth.w < 0.0) metres.x = mix(-0.95 - blur + s.depth.w, 0.95 + blur, corner.x);
    vec2 pixel = s.place.xy + vec2(metres.x, -metres.y) * ppm;
    gl_Position = pixelToClip(pixel, u.viewport);
    gl_Position.z = clamp(s.depth.x, 0.0, 1.0);
}
