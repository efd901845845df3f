#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Premultiplied colour over what is there, keeping the target's alpha. Strokes (kind 5) are capsules with the
// softness of shape.w; every other kind is a soft ellipse filling its box.
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer SpriteFragmentBlock { SpriteInstance items[]; } spritesBlock;
#define sprites spritesBlock.items

layout(location = 0) in vec2 local;
layout(location = 1) flat in int spriteIndex;
layout(location = 0) out vec4 color;

void main() {
    SpriteInstance sprite = sprites[spriteIndex];
    vec2 half_ = max(sprite.pos.zw, vec2(0.5));
    float coverage;
    if (int(sprite.shape.x) == 5) {
        float radius = half_.y;
        float along = max(abs(local.x) - (half_.x - radius), 0.0);
        float d = length(vec2(along, local.y)) - radius;
        coverage = 1.0 - smooth01(d / max(sprite.shape.w, 0.5) + 0.5);
    } else {
        float d = length(local / half_);
        coverage = 1.0 - smooth01(d);
    }
    float alpha = clamp(sprite.color.a, 0.0, 1.0) * coverage;
    color = vec4(sprite.color.rgb * alpha, alpha);
}
