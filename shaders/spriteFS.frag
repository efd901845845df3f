#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Premultiplied colour over what is there, keeping the target's alpha. The kind in shape.x decides the drawing:
//    5  a stroke of a heart or a sleep mark: a capsule with the softness of shape.w
//    6  the soft ground shadow of a loose cloud piece: it darkens the ground under it in the shadow tint
//   12  a snow grain: a small soft crystal; extra.y blurs it, extra.z is its distance cue
//   13  a pressed snow mark: a shaded dent
//   14  a frosty breath puff: a wisp that grows and thins with its age (extra.y)
//   17  the shell of the bedroom: the lodge picture (texture 2) with its footing in extra.x
//   18  a wake furrow swept through the snow along shape.z, fading with its age (extra.y)
//   19  a powder crystal thrown by the sweep, turning with shape.z
//   20  the front of the bedroom, drawn before its sheep
// Any other kind is a soft round spot. Textures: 0 the noise, 1 the plate, 2 the lodge picture (or the noise).
FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer SpriteFragmentBlock { SpriteInstance items[]; } spritesBlock;
#define sprites spritesBlock.items
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D plate;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D lodge;

layout(location = 0) in vec2 local;
layout(location = 1) flat in int spriteIndex;
layout(location = 0) out vec4 color;

vec3 plateBelow() {
    return texture(plate, gl_FragCoord.xy * u.viewport.zw).rgb;
}

vec3 spriteLight() {
    return u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
}

vec3 shadowColour() {
    return u.shadowTint.w > 0.0 ? u.shadowTint.rgb : vec3(0.55, 0.58, 0.75);
}

float softEllipse(vec2 p, vec2 half_, float soft) {
    float d = length(p / max(half_, vec2(0.5))) - 1.0;
    return 1.0 - smooth01(d / max(soft, 0.02) + 0.5);
}

void main() {
    SpriteInstance sprite = sprites[spriteIndex];
    vec2 half_ = max(sprite.pos.zw, vec2(0.5));
    int kind = int(sprite.shape.x + 0.5);
    float alpha = clamp(sprite.color.a, 0.0, 1.0);
    vec3 rgb = sprite.color.rgb;
    float coverage = 0.0;

    if (kind == 5) {
        float radius = half_.y;
        float along = max(abs(local.x) - (half_.x - radius), 0.0);
        float d = length(vec2(along, local.y)) - radius;
        coverage = 1.0 - smooth01(d / max(sprite.shape.w, 0.5) + 0.5);
        // A little lighter along its upper edge, like a ribbon catching the light.
        rgb *= 1.0 + 0.18 * clamp(-local.y / radius, 0.0, 1.0);
    } else if (kind == 6) {
        float k = softEllipse(local, half_, 0.9);
        coverage = k * k;
        rgb = plateBelow() * shadowColour() * 0.55;
    } else if (kind == 12 || kind == 19) {
        // A crystal: a bright core with a faint six-fold sparkle; blurred flakes are soft discs.
        float blur = clamp(sprite.extra.y, 0.0, 1.0);
        vec2 p = local / half_;
        float r = length(p);
        float angle = atan(p.y, p.x) + sprite.shape.z;
        float star = pow(abs(cos(3.0 * angle)), 12.0) * (1.0 - smooth01(r));
        float core = 1.0 - smooth01((r - 0.25) / mix(0.75, 1.2, blur));
        coverage = clamp(core + star * (1.0 - blur) * 0.6, 0.0, 1.0);
        if (kind == 19) coverage *= 0.7 + 0.3 * abs(sin(sprite.shape.z * 3.0));
        rgb *= spriteLight() * 1.05 + 0.1;
    } else if (kind == 13) {
        // A dent: shadowed on the side towards the light, bright on its far rim.
        vec2 p = local / half_;
        float r = length(p);
        float inside = 1.0 - smooth01((r - 0.55) / 0.5);
        float rim = smooth01((r - 0.5) / 0.3) * (1.0 - smooth01((r - 0.95) / 0.2));
        vec3 dent = plateBelow() * mix(shadowColour(), vec3(1.0), 0.35) * 0.8;
        vec3 lit = rgb * spriteLight();
        float towards = clamp(0.5 - 0.5 * p.y, 0.0, 1.0);
        rgb = mix(dent, lit, rim * (1.0 - towards));
        coverage = max(inside, rim * 0.6);
    } else if (kind == 14) {
        float age = clamp(sprite.extra.y, 0.0, 1.0);
        vec2 uv = local / half_ * 0.35 + vec2(sprite.shape.z * 0.7, -age * 0.4);
        float wisp = texture(noise, uv).r;
        coverage = softEllipse(local, half_, 1.2) * smooth01(wisp * 1.6 - 0.2);
        rgb *= spriteLight() * 0.9 + 0.12;
    } else if (kind == 17 || kind == 20) {
        // The lodge picture over the room's box; its front part only covers the lowest wall.
        vec2 uv = local / half_ * 0.5 + 0.5;
        if (kind == 20) uv = vec2(uv.x, mix(0.78, 1.0, uv.y));
        vec4 picture = u.sunRay.w > 1.5 ? texture(lodge, uv) : vec4(0.0);
        coverage = picture.a;
        rgb = picture.rgb * spriteLight();
        alpha = 1.0;
    } else if (kind == 18) {
        // A furrow: a trough along the sweep's direction, its sides thrown up and lit.
        float direction = sprite.shape.z;
        vec2 p = vec2(cos(direction) * local.x + sin(direction) * local.y,
                      -sin(direction) * local.x + cos(direction) * local.y) / half_;
        float along = 1.0 - smooth01((abs(p.x) - 0.45) / 0.55);
        float trough = 1.0 - smooth01(abs(p.y) / 0.55);
        float ridge = smooth01((abs(p.y) - 0.35) / 0.25) * (1.0 - smooth01((abs(p.y) - 0.7) / 0.3));
        vec3 shade = plateBelow() * mix(shadowColour(), vec3(1.0), 0.45) * 0.85;
        rgb = mix(shade, rgb * spriteLight(), ridge);
        coverage = along * max(trough, ridge);
    } else {
        coverage = 1.0 - smooth01(length(local / half_));
    }
    float a = alpha * clamp(coverage, 0.0, 1.0);
    color = vec4(rgb * a, a);
}
