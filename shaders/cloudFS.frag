#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// A cloud, a cloud piece or a wisp of vapour drawn live from its puffs, at its own opacity.
FRAGMENT_FRAME_UNIFORMS;
#include "CloudShape.glsl"
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer CloudFragmentBlock { CloudInstance items[]; } cloudsBlock;
#define clouds cloudsBlock.items

layout(location = 0) in vec2 pixel;
layout(location = 1) flat in int cloudIndex;
layout(location = 0) out vec4 color;

void main() {
    CloudInstance cloud = clouds[cloudIndex];
    color = cloudColor(cloud, pixel, u.time.y) * clamp(cloud.look.y, 0.0, 1.0);
}
