#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The picture is resolved with premultiplied alpha; look.y brightens it while the tree is hovered or held (1 leaves
// it as baked).
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer TreeFragmentBlock { TreeDraw items; } treeBlock;
#define tree treeBlock.items
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D picture;

layout(location = 0) in vec2 pictureUV;
layout(location = 0) out vec4 color;

void main() {
    vec4 texel = texture(picture, pictureUV);
    float lift = tree.look.y > 0.0 ? clamp(tree.look.y, 0.5, 2.0) : 1.0;
    color = vec4(texel.rgb * lift, texel.a);
}
