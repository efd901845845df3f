#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The baked tree picture on a strip of 25 rows, so that it can bend: bend.x sways the top sideways, by a share of
// the picture's width that grows towards the tip.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer TreeVertexBlock { TreeDraw items; } treeBlock;
#define tree treeBlock.items

layout(location = 0) out vec2 pictureUV;

void main() {
    float row = float(gl_VertexID >> 1) / 24.0;
    float side = float(gl_VertexID & 1);
    float lean = tree.bend.x * (1.0 - row) * (1.0 - row);
    pictureUV = vec2(side, row);
    vec2 pixel = tree.rect.xy + vec2(side + lean, row) * tree.rect.zw;
    gl_Position = pixelToClip(pixel, u.viewport);
}
