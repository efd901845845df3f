#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A box around each sprite: pos holds its centre and its two half sizes in pixels (full sizes for the shadows of
// cloud pieces, kind 6; the radius of a dew drop, kind 10); strokes (kind 5) turn by the tilt in shape.z.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer SpriteVertexBlock { SpriteInstance items[]; } spritesBlock;
#define sprites spritesBlock.items

layout(location = 0) out vec2 local;
layout(location = 1) flat out int spriteIndex;

void main() {
    spriteIndex = instanceIndex();
    SpriteInstance sprite = sprites[spriteIndex];
    // A cloud piece's ground shadow gives its full width and height; every other sprite its half sizes.
    vec2 half_ = max(sprite.pos.zw * (int(sprite.shape.x) == 6 ? 0.5 : 1.0), vec2(0.0)) + 1.0;
    // A dew drop gives only its radius.
    if (int(sprite.shape.x) == 10) half_ = vec2(max(sprite.pos.z, 0.0) + 2.0);
    local = (quadCorner(gl_VertexID) * 2.0 - 1.0) * half_;
    float tilt = int(sprite.shape.x) == 5 ? sprite.shape.z : 0.0;
    vec2 turned = vec2(cos(tilt) * local.x - sin(tilt) * local.y, sin(tilt) * local.x + cos(tilt) * local.y);
    gl_Position = pixelToClip(sprite.pos.xy + turned, u.viewport);
    // The bedroom stands on the meadow at its floor's depth, so that near blades before it cover its foot.
    if (int(sprite.shape.x) == 17) gl_Position.z = clamp(sprite.extra.x, 0.0, 1.0);
}
