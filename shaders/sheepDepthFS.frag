#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The multisampled path: the sheep is tested against the live blades' depth, nearer at its hooves than its back.
FRAGMENT_FRAME_UNIFORMS;
#include "SheepShape.glsl"
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer SheepFragmentBlock { SheepInstance items[]; } sheepBlock;
#define sheep sheepBlock.items

layout(location = 0) in vec2 metres;
layout(location = 1) flat in int sheepIndex;
SHEEP_POSE_VARYINGS(in);
layout(location = 0) out vec4 color;

SheepPose sheepPoseIn() {
    SheepPose pose;
    pose.puffs = sheepPuffs;
    pose.tail = sheepTail;
    pose.hips = sheepHips;
    pose.hooves = sheepHooves;
    return pose;
}

void main() {
    SheepInstance s = sheep[sheepIndex];
    color = sheepColor(s, sheepPoseIn(), metres);
    if (color.a < 0.004) discard;
    gl_FragDepth = sheepFragmentDepth(s, metres);
}
