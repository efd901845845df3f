#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The baked tree picture on a strip of 25 rows, so that it can bend as the tree sways. rect is where the picture
// sits in pixels; bend holds the tree's foot and top rows (pixels) and how far the top leans sideways (pixels): a
// row between them shifts by that lean times its share of the height to the power 1.6, as the scene bends the tree.
// The tree stands at the depth value in look.x, so that the near grass in front of it covers its foot.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer TreeVertexBlock { TreeDraw items; } treeBlock;
#define tree treeBlock.items

layout(location = 0) out vec2 pictureUV;

void main() {
    float row = float(gl_VertexID >> 1) / 24.0;
    float side = float(gl_VertexID & 1);
    float y = tree.rect.y + row * tree.rect.w;
    float span = max(tree.bend.x - tree.bend.y, 1.0);
    float share = clamp((tree.bend.x - y) / span, 0.0, 1.0);
    float lean = tree.bend.z * pow(share, 1.6);
    pictureUV = vec2(side, row);
    gl_Position = pixelToClip(vec2(tree.rect.x + side * tree.rect.z + lean, y), u.viewport);
    gl_Position.z = clamp(tree.look.x, 0.0, 1.0);
}
