#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "DewShape.glsl"

// Premultiplied colour over what is there, keeping the target's alpha. The kind in shape.x decides the drawing:
//    0  a grain of powder snow: a soft clump, shape.w its blur in pixels
//    1  a hollow pressed into the snow (pos.zw its half extents): a shaded dip with a lit far rim
//    2  the snowball (pos.z its radius): a lit sphere with rolled-in texture turning by shape.z; extra.y is the
//       tree lamps' light on it and extra.z the side it comes from
//    3  the star of the fir tree: five points round a bright heart, turned by shape.z
//    5  a stroke of a heart or a sleep mark: a capsule with the softness of shape.w
//    6  the soft ground shadow of a loose cloud piece (pos.zw its full size): it darkens the ground under it
//    9  the frosted glow behind the dews; 10 a dew drop (pos.z its radius), both from DewShape.glsl
//   12  a snow grain: a small soft crystal; extra.y blurs it, extra.z is its distance cue
//   13  a pressed snow mark: a shaded dent
//   14  a frosty breath puff: a wisp that grows and thins with its age (extra.y)
//   15  the sleigh of the Christmas-Eve procession, heading along shape.z, rocking with shape.y
//   16  a reindeer of the procession, heading along shape.z, its legs at the gait phase shape.y
//   17  the shell of the bedroom (the room's width in extra.y, the depth value of its floor in extra.x)
//   18  a wake furrow swept through the snow along shape.z, fading with its age (extra.y)
//   19  a powder crystal thrown by the sweep, turning with shape.z
//   20  the front of the bedroom, drawn before its sheep
// Any other kind is a soft round spot. Textures: 0 the noise, 1 the plate, 2 the lodge picture (or the noise); the
// bedroom is drawn here in full, so that it needs no picture and matches the room the scene lays its beds in.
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
    return textureLod(plate, gl_FragCoord.xy * u.viewport.zw, 0.0).rgb;
}

vec3 spriteLight() {
    return u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
}

vec3 shadowColour() {
    return u.shadowTint.w > 0.0 ? u.shadowTint.rgb : vec3(0.55, 0.58, 0.75);
}

// The bedroom of Christmas Eve, seen through its open front: an A-framed room of warm planks under a snowy roof.
// Room coordinates as the scene's bedroom uses them: rx from the room's right edge (0) to its left (1), ry from
// its top (0) to its bottom (1); e (extra.y) is the room's width in pixels.
vec2 roomCoordinates(SpriteInstance sprite, vec2 local) {
    float e = max(sprite.extra.y, 1.0);
    return vec2(0.5 - local.x / e, local.y / (0.625 * e) + 0.5);
}

float roomRoof(float rx) {
    return 0.045 + 0.95 * max(abs(rx - 0.54) - 0.023, 0.0);
}

float roomFloor(float rx) {
    return 0.895 + 0.086 * rx;
}

// Where the land meets the room at its floor's distance, in room rows, read between the five steps the scene found
// from the right wall to the left (shape.yzw, extra.zw); -1 when the scene found none.
float roomGround(SpriteInstance sprite, float rx) {
    float steps[5] = float[5](sprite.shape.y, sprite.shape.z, sprite.shape.w, sprite.extra.z, sprite.extra.w);
    if (steps[0] == 0.0 && steps[2] == 0.0 && steps[4] == 0.0) return -1.0;
    float at = clamp(rx, 0.0, 1.0) * 4.0;
    int i = min(int(at), 3);
    return mix(steps[i], steps[i + 1], at - float(i));
}

// The row the room is drawn down to: the land's, but not above the front of the floor the beds stand on.
float roomFoot(SpriteInstance sprite, float rx) {
    float land = roomGround(sprite, rx);
    return land > 0.0 ? max(land, roomFloor(rx) - 0.09) : -1.0;
}

vec4 bedroomShell(SpriteInstance sprite, vec2 local) {
    vec2 r = roomCoordinates(sprite, local);
    float e = max(sprite.extra.y, 1.0);
    float px = 1.0 / e; // one pixel in room units
    float roof = roomRoof(r.x);
    float floorLine = roomFloor(r.x);
    vec3 moon = spriteLight();
    vec3 lamp = vec3(1.0, 0.62, 0.28);
    float inside = smooth01((r.y - roof) / (2.0 * px)) * (1.0 - smooth01((r.y - floorLine) / (2.0 * px))) *
                   smooth01((r.x - 0.055) / (2.0 * px)) * (1.0 - smooth01((r.x - 0.94) / (2.0 * px)));
    // The back wall: upright planks in the lamp's warm light, brightest round the lamp above the beds.
    float plank = fract(r.x * 16.0);
    float seam = smooth01(abs(plank - 0.5) * 2.0 - 0.86) * 0.5;
    float grain = textureLod(noise, vec2(r.x * 4.0, r.y * 0.6), max(log2(1024.0 / e), 0.0)).r;
    vec3 wood = vec3(0.42, 0.22, 0.1) * (0.85 + 0.3 * grain) * (1.0 - seam);
    float glow = 1.0 - smooth01(length((r - vec2(0.5, 0.45)) * vec2(1.0, 1.3)) / 0.6);
    vec3 wall = wood * lamp * (0.55 + 1.1 * glow);
    // The floor: boards running into the room, darker towards the back.
    float board = smooth01((r.y - (floorLine - 0.12)) / (2.0 * px));
    vec3 boards = vec3(0.3, 0.16, 0.07) * lamp * (0.7 + 0.3 * smooth01(fract(r.x * 9.0 + r.y * 3.0) * 4.0)) *
                  (0.6 + 0.8 * glow);
    wall = mix(wall, boards, board);
    // The frame round the opening: roof beams under snow, the walls' log ends, a snowy sill below.
    float beam = 0.055;
    float roofBand = smooth01((r.y - (roof - beam)) / (2.0 * px)) * (1.0 - smooth01((r.y - roof) / (2.0 * px)));
    float snowBand = smooth01((r.y - (roof - beam - 0.05 - 0.02 * sin(r.x * 40.0))) / (2.0 * px)) *
                     (1.0 - smooth01((r.y - (roof - beam)) / (2.0 * px)));
    float walls = (smooth01((r.x - 0.005) / (2.0 * px)) * (1.0 - smooth01((r.x - 0.055) / (2.0 * px))) +
                   smooth01((r.x - 0.94) / (2.0 * px)) * (1.0 - smooth01((r.x - 0.99) / (2.0 * px)))) *
                  smooth01((r.y - roof) / (2.0 * px)) * (1.0 - smooth01((r.y - floorLine - 0.04) / (2.0 * px)));
    // Snow drifted against the sill: only as wide as the walls, thickest at the walls' feet, its lower edge
    // uneven and soft where it settles into the grass rather than a ruled slab.
    float drift = textureLod(noise, vec2(r.x * 7.0, 0.37), max(log2(1024.0 / e), 0.0)).g;
    float depthAt = 0.026 + 0.018 * drift + 0.016 * (1.0 - smooth01(min(r.x - 0.02, 0.98 - r.x) / 0.12));
    // On a slope the room ends where the land meets it: downhill the sill reaches down to the ground, so that no
    // strip of meadow shows beneath it, and uphill the nearer ground rises over the room's foot and hides it, though
    // never the boards the beds stand on.
    float land = roomFoot(sprite, r.x);
    float bottom = land > 0.0 ? land + 0.008 * (drift - 0.5) : floorLine + depthAt;
    depthAt = max(bottom - floorLine, 0.012);
    float cut = land > 0.0 ? 1.0 - smooth01((r.y - bottom) / (2.0 * px)) : 1.0;
    float sill = smooth01((r.y - floorLine) / (2.0 * px)) *
                 (1.0 - smooth01((r.y - floorLine - depthAt) / (5.0 * px))) *
                 smooth01((r.x - 0.0) / (3.0 * px)) * (1.0 - smooth01((r.x - 0.995) / (3.0 * px)));
    float logs = 0.75 + 0.25 * sin(r.y * 90.0);
    vec3 timber = vec3(0.3, 0.17, 0.08) * logs * (moon * 0.9 + lamp * 0.25);
    vec3 snow = vec3(0.92, 0.95, 1.0) * (moon * 1.1 + 0.05);
    // The lodge sits in the snow rather than on it: beneath the sill the ground darkens where the lodge keeps the
    // sky off it, and drifts heaped against the walls' feet spread out and thin into the meadow's own snow, their
    // light taken from the ground they lie on.
    float below = r.y - bottom;
    inside *= cut;
    roofBand *= cut;
    walls *= cut;
    snowBand *= cut;
    sill *= cut;
    float span = smooth01((r.x + 0.02) / (6.0 * px)) * (1.0 - smooth01((r.x - 1.0) / (6.0 * px)));
    float contact = smooth01(below / (2.0 * px) + 1.0) * (1.0 - smooth01(below / (0.05 + 0.02 * drift))) * span;
    float foot = 1.0 - smooth01(min(r.x, 1.0 - r.x) / 0.16);
    float heap = (0.018 + 0.05 * foot) * (0.7 + 0.6 * drift);
    float drifts = smooth01(below / (2.0 * px) + 0.5) * (1.0 - smooth01((below - heap * 0.4) / max(heap, 3.0 * px))) *
                   smooth01((r.x + 0.06) / 0.08) * (1.0 - smooth01((r.x - 0.98) / 0.08));
    vec3 ground = plateBelow();
    vec3 shaded = ground * mix(shadowColour(), vec3(1.0), 0.3) * 0.55;
    vec3 heaped = mix(ground, snow, 0.55) * mix(0.9, 1.05, drift);
    vec3 colour = shaded;
    float cover = contact * 0.85;
    colour = mix(colour, heaped, drifts);
    cover = max(cover, drifts * 0.9);
    colour = mix(colour, wall, inside);
    cover = max(cover, inside);
    colour = mix(colour, timber, max(roofBand, walls));
    cover = max(cover, max(roofBand, walls));
    colour = mix(colour, snow, max(snowBand, sill));
    cover = max(cover, max(snowBand, sill));
    return vec4(colour, cover);
}

// Before the beds: the front beam of the floor and a string of lights under the roof, twinkling.
vec4 bedroomFront(SpriteInstance sprite, vec2 local) {
    vec2 r = roomCoordinates(sprite, local);
    float e = max(sprite.extra.y, 1.0);
    float px = 1.0 / e;
    float floorLine = roomFloor(r.x);
    float beam = smooth01((r.y - (floorLine - 0.035)) / (2.0 * px)) * (1.0 - smooth01((r.y - floorLine) / (2.0 * px)));
    vec3 lamp = vec3(1.0, 0.62, 0.28);
    vec3 colour = vec3(0.34, 0.19, 0.09) * (spriteLight() * 0.7 + lamp * 0.5);
    float land = roomFoot(sprite, r.x);
    if (land > 0.0) beam *= 1.0 - smooth01((r.y - land) / (2.0 * px));
    float cover = beam;
    // The lights hang in a sagging string a little under the roof.
    float roof = roomRoof(r.x);
    float k = floor(r.x * 14.0);
    float sag = 0.03 * sin(fract(r.x * 3.5) * 3.14159);
    vec2 bulb = vec2((k + 0.5) / 14.0, roomRoof((k + 0.5) / 14.0) + 0.075 + sag);
    float d = length((r - bulb) * vec2(1.0, 0.625)) / px;
    float lit = 1.0 - smooth01((d - 1.6) / 1.4);
    const vec3 bulbs[4] = vec3[4](vec3(1.0, 0.2, 0.15), vec3(0.2, 0.9, 0.3), vec3(1.0, 0.8, 0.2), vec3(0.3, 0.5, 1.0));
    float twinkle = 0.7 + 0.3 * sin(u.time.x * 2.3 + k * 1.7);
    vec3 light = bulbs[int(mod(k, 4.0))] * (1.6 * twinkle);
    float wire = (1.0 - smooth01(abs(r.y - (roof + 0.07 + 0.03 * sin(fract(r.x * 3.5) * 3.14159))) / px - 0.3)) * 0.5;
    if (r.x < 0.07 || r.x > 0.93) {
        lit = 0.0;
        wire = 0.0;
    }
    colour = mix(colour, vec3(0.05, 0.04, 0.03), wire * (1.0 - cover));
    cover = max(cover, wire);
    colour = mix(colour, light, lit);
    cover = max(cover, lit);
    return vec4(colour, cover);
}

float capsule(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
    return length(pa - ba * h) - r;
}

float oval(vec2 p, vec2 c, vec2 r) {
    return (length((p - c) / r) - 1.0) * min(r.x, r.y);
}

// The procession's figures are drawn in units of a forty-eighth of their box, facing along x with y down, turned
// to their heading. Each is a glowing golden silhouette, as if cut from light.
vec2 processionFrame(SpriteInstance sprite, vec2 local) {
    float unit = max(sprite.pos.z, 1.0) / 24.0;
    float c = cos(sprite.shape.z);
    float s = sin(sprite.shape.z);
    return vec2(c * local.x + s * local.y, -s * local.x + c * local.y) / unit;
}

float sleigh(vec2 p, float rock) {
    float tilt = 0.05 * sin(rock);
    p = vec2(cos(tilt) * p.x + sin(tilt) * p.y, -sin(tilt) * p.x + cos(tilt) * p.y);
    vec2 box = abs(p - vec2(-2.0, -0.5)) - vec2(7.0, 2.6);
    float body = length(max(box, 0.0)) + min(max(box.x, box.y), 0.0) - 0.6;
    float curl = abs(length(p - vec2(6.2, -2.8)) - 2.0) - 0.7;
    float runner = capsule(p, vec2(-10.0, 5.2), vec2(8.0, 5.2), 0.55);
    float tip = abs(length(p - vec2(8.0, 3.4)) - 1.8) - 0.5;
    tip = max(tip, -(p.x - 8.0));
    float struts = min(capsule(p, vec2(-6.0, 2.0), vec2(-6.0, 5.0), 0.5), capsule(p, vec2(3.0, 2.0), vec2(3.0, 5.0), 0.5));
    float rider = min(oval(p, vec2(-3.5, -5.2), vec2(3.6, 3.0)), oval(p, vec2(-0.6, -7.6), vec2(1.8, 1.4)));
    float sack = oval(p, vec2(-8.0, -4.6), vec2(2.6, 2.3));
    return min(min(min(body, curl), min(runner, tip)), min(struts, min(rider, sack)));
}

float reindeer(vec2 p, float gait) {
    float d = oval(p, vec2(0.0), vec2(7.0, 3.0));
    d = min(d, capsule(p, vec2(5.0, -1.0), vec2(8.0, -6.0), 1.3));
    d = min(d, capsule(p, vec2(8.0, -6.5), vec2(11.5, -5.2), 1.2));
    d = min(d, capsule(p, vec2(8.2, -7.2), vec2(7.0, -11.0), 0.45));
    d = min(d, capsule(p, vec2(7.0, -11.0), vec2(4.8, -12.6), 0.4));
    d = min(d, capsule(p, vec2(7.3, -10.0), vec2(9.4, -12.2), 0.4));
    d = min(d, capsule(p, vec2(-6.5, -1.2), vec2(-8.5, -2.6), 0.7));
    // Front and hind legs swing in opposite phase, bending as they reach.
    for (int i = 0; i < 4; ++i) {
        float side = i < 2 ? 1.0 : -1.0;
        float phase = gait + (i < 2 ? 0.0 : 3.14159) + (i % 2 == 0 ? 0.0 : 1.2);
        vec2 hip = vec2(side * 4.6 - (i % 2 == 0 ? 0.0 : 1.0), 1.8);
        vec2 knee = hip + vec2(2.2 * sin(phase), 3.0);
        vec2 hoof = knee + vec2(2.6 * sin(phase + 0.9), 2.6 + 0.6 * cos(phase));
        d = min(d, min(capsule(p, hip, knee, 0.75), capsule(p, knee, hoof, 0.55)));
    }
    return d;
}

vec4 processionFigure(SpriteInstance sprite, vec2 local, int kind) {
    vec2 p = processionFrame(sprite, local);
    float pixelsPerUnit = max(sprite.pos.z, 1.0) / 24.0;
    float d = kind == 15 ? sleigh(p, sprite.shape.y) : reindeer(p, sprite.shape.y);
    float solid = 1.0 - smooth01(d * pixelsPerUnit + 0.5);
    float aura = exp(-max(d, 0.0) * 0.45) * 0.35;
    return vec4(sprite.color.rgb * (1.0 + 0.6 * solid), max(solid, aura));
}

float softEllipse(vec2 p, vec2 half_, float soft) {
    float d = length(p / max(half_, vec2(0.5))) - 1.0;
    return 1.0 - smooth01(d / max(soft, 0.02) + 0.5);
}

void main() {
    SpriteInstance sprite = sprites[spriteIndex];
    int kind = int(sprite.shape.x + 0.5);
    vec2 half_ = max(sprite.pos.zw * (kind == 6 ? 0.5 : 1.0), vec2(0.5));
    float alpha = clamp(sprite.color.a, 0.0, 1.0);
    vec3 rgb = sprite.color.rgb;
    float coverage = 0.0;
    gl_FragDepth = gl_FragCoord.z;

    if (kind == 0) {
        // Loose powder: a clump whose edge breaks up a little, softer the more it is out of focus.
        vec2 p = local / half_;
        float r = length(p);
        float ragged = textureLod(noise, p * 0.18 + vec2(sprite.shape.y * 7.0, sprite.shape.y * 3.0), 0.0).r;
        float soft = clamp(sprite.shape.w / max(half_.x, 1.0), 0.25, 1.0);
        coverage = (1.0 - smooth01((r - (1.0 - soft) * 0.6) / (soft + 0.2))) * (0.75 + 0.25 * ragged);
        rgb *= spriteLight() * 1.05 + 0.08;
    } else if (kind == 1) {
        // A hollow in the snow: its floor in the snow's own shade, the rim away from the viewer catching the light.
        vec2 p = local / half_;
        float r = length(p);
        float soft = clamp(sprite.shape.w / max(min(half_.x, half_.y), 1.0), 0.08, 1.0);
        float inside = 1.0 - smooth01((r - 1.0 + soft) / (2.0 * soft));
        float rim = smooth01((r - 0.55) / 0.35) * inside;
        vec3 dip = plateBelow() * mix(shadowColour(), vec3(1.0), 0.5) * 0.78;
        vec3 lit = plateBelow() * 1.08 + rgb * 0.08;
        float far = clamp(-p.y, 0.0, 1.0);
        rgb = mix(dip, lit, rim * far);
        coverage = inside * mix(0.85, 1.0, rim);
    } else if (kind == 2) {
        // The snowball: a sphere lit from the light's side, its packed snow turning as it rolls.
        float radius = max(half_.y, 0.5);
        vec2 p = local / radius;
        float r = length(p);
        float soft = clamp(sprite.shape.w / radius, 0.02, 0.6);
        coverage = 1.0 - smooth01((r - 1.0 + soft) / (2.0 * soft));
        vec3 n = vec3(p.x, -p.y, sqrt(max(1.0 - r * r, 0.0)));
        vec3 light = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.6, 0.6, 0.5));
        float sun = clamp(dot(n, light), 0.0, 1.0);
        float spin = sprite.shape.z;
        vec2 turned = vec2(cos(spin) * p.x - sin(spin) * p.y, sin(spin) * p.x + cos(spin) * p.y);
        float grain = textureLod(noise, turned * 0.22 + vec2(sprite.shape.y * 5.0), 0.0).r;
        float lamp = clamp(sprite.extra.y, 0.0, 1.0) * clamp(0.5 + 0.5 * n.x * sign(sprite.extra.z + 1e-4), 0.0, 1.0);
        vec3 lampColour = vec3(1.0, 0.66, 0.36);
        rgb = rgb * spriteLight() * (0.55 + 0.55 * sun) * (0.9 + 0.18 * grain) + lampColour * lamp * 0.35;
        // A darker band where it sits in the snow.
        rgb *= 1.0 - 0.25 * smooth01((p.y - 0.55) / 0.45);
    } else if (kind == 3) {
        // The star: five rounded points round a glowing heart; shape.y is the inner radius as a share of the tips.
        vec2 p = local / max(half_.x, 0.5);
        float angle = atan(p.x, -p.y) - sprite.shape.z;
        float sector = 6.2831853 / 5.0;
        float a = mod(angle + sector * 0.5, sector) - sector * 0.5;
        float inner = clamp(sprite.shape.y, 0.2, 0.9);
        float edge = mix(1.0, inner, smooth01(abs(a) / (sector * 0.5)));
        float r = length(p);
        float soft = clamp(sprite.shape.w / max(half_.x, 1.0), 0.03, 0.5);
        coverage = 1.0 - smooth01((r - edge + soft) / (2.0 * soft));
        float heart = 1.0 - smooth01(r / (inner * 0.9));
        rgb = rgb * (0.75 + 0.5 * heart) + vec3(0.25) * heart;
    } else if (kind == 5) {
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
    } else if (kind == 9) {
        vec4 glow = dewBackdrop(sprite, local, spriteLight());
        rgb = glow.rgb;
        coverage = glow.a;
    } else if (kind == 10) {
        // The meadow seen through the bead is mirrored about its centre, as through a lens.
        vec3 below = textureLod(plate, (gl_FragCoord.xy - 1.4 * local) * u.viewport.zw, 0.0).rgb;
        vec4 drop = dewDrop(sprite, local, below, spriteLight());
        rgb = drop.rgb;
        coverage = drop.a;
        // A drop's fourth lane names its flower; its opacity is the third.
        alpha = clamp(sprite.color.z, 0.0, 1.0);
    } else if (kind == 12 || kind == 19) {
        // A crystal: a bright core with a faint six-fold sparkle; blurred flakes are soft discs.
        float blur = clamp(sprite.extra.y, 0.0, 1.0);
        vec2 p = local / half_;
        float r = length(p);
        float angle = atan(p.y, p.x) + sprite.shape.z;
        // Only a crystal a few pixels across shows its points; a big near one is a soft disc.
        float pointed = (1.0 - blur) * (1.0 - smooth01((half_.x - 1.5) / 2.5));
        float star = pow(abs(cos(3.0 * angle)), 12.0) * (1.0 - smooth01(r)) * pointed;
        float core = 1.0 - smooth01((r - 0.25) / mix(0.75, 1.2, blur));
        coverage = clamp(core * mix(1.0, 0.55, smooth01((half_.x - 3.0) / 6.0)) + star * 0.6, 0.0, 1.0);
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
        float wisp = textureLod(noise, uv, max(log2(256.0 * 0.35 / half_.x), 0.0)).r;
        coverage = softEllipse(local, half_, 1.2) * smooth01(wisp * 1.6 - 0.2);
        rgb *= spriteLight() * 0.9 + 0.12;
    } else if (kind == 15 || kind == 16) {
        vec4 figure = processionFigure(sprite, local, kind);
        rgb = figure.rgb;
        coverage = figure.a;
    } else if (kind == 17) {
        vec4 room = bedroomShell(sprite, local);
        rgb = room.rgb;
        coverage = room.a;
        alpha = 1.0;
        // The room stands at its floor's depth, so that the blades before its foot cover the sill; above the sill
        // it is a wall and a floor of its own, and no blade of the meadow grows through them.
        vec2 r = roomCoordinates(sprite, local);
        float land = roomFoot(sprite, r.x);
        if (r.y < roomFloor(r.x) && (land <= 0.0 || r.y < land) && r.x > 0.0 && r.x < 1.0) gl_FragDepth = 0.0;
    } else if (kind == 20) {
        vec4 front = bedroomFront(sprite, local);
        rgb = front.rgb;
        coverage = front.a;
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
