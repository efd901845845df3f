#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"
#include "SheepFrame.glsl"
#include "SheepPose.glsl"

// The sheep's quad (the one sheepVS draws), cut into bands across, each band drawn only over the rectangle that
// holds what of the sheep and of its ground can reach into it. Most of the quad is air, roomy enough for any pose,
// and its pixels would only add nothing. The parts are bounded from the same places the shape puts them, by discs
// with the shape's soft edge and a margin, so no pixel that draws anything is left out.
//
// A software rasteriser runs the fragment stage over whole blocks of 4 x 4 pixels, once for each triangle that
// touches a block: so the bands meet on the rows between blocks, and each is a plain rectangle of two triangles
// (an octagon's six would shade the blocks along each of their inner edges again, more than its corners save).
//
// One strip per sheep: band after band, four vertices each, joined by two repeated vertices that make empty
// triangles.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer SheepVertexBlock { SheepInstance items[]; } sheepBlock;
#define sheep sheepBlock.items

layout(location = 0) out vec2 metres;
layout(location = 1) flat out int sheepIndex;
SHEEP_POSE_VARYINGS(out);

const int bands = 4;
// Pixel rows a band takes at least: a smaller sheep is cut in fewer bands, as each band's rectangle shades the blocks
// along its diagonal twice.
const float bandRowsAtLeast = 20.0;

// What one band holds so far: the extents of its contents along x and y, and whether anything reached it.
struct Reach {
    vec2 low;
    vec2 high;
    bool any;
};

// The shape's frame (p) from the quad's (metres) and back: slide, roll about the pivot, squash of the height.
struct Frame {
    vec2 pivot;
    mat2 turn;
    float slide;
    float squash;
};

vec2 toQuad(Frame f, vec2 p) {
    p.y *= f.squash;
    vec2 m = f.pivot + transpose(f.turn) * (p - f.pivot);
    m.x += f.slide;
    return m;
}

// Adds what lies within `radius` of any point of the segment a..b (in the shape's frame) to the band lo..hi of the
// quad, when it can reach that band.
void reach(inout Reach r, Frame f, vec2 a, vec2 b, float radius, float lo, float hi) {
    // The squash stretches the quad's heights: a disc becomes an ellipse no wider than this.
    float grown = radius * max(f.squash, 1.0);
    vec2 qa = toQuad(f, a);
    vec2 qb = toQuad(f, b);
    if (min(qa.y, qb.y) - grown > hi || max(qa.y, qb.y) + grown < lo) return;
    r.low = min(r.low, min(qa, qb) - grown);
    r.high = max(r.high, max(qa, qb) + grown);
    r.any = true;
}

void reachDisc(inout Reach r, Frame f, vec2 c, float radius, float lo, float hi) { reach(r, f, c, c, radius, lo, hi); }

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
    vec2 lo = vec2(-0.95 - blur, -0.22 - blur);
    vec2 hi = vec2(0.95 + blur + abs(s.depth.w), top);
    if (s.depth.w < 0.0) {
        lo.x = -0.95 - blur + s.depth.w;
        hi.x = 0.95 + blur;
    }

    int piece = gl_VertexID / 6;
    int k = gl_VertexID % 6;
    // The two joining vertices: the last of this band, the first of the next.
    if (k == 4) k = 3;
    if (k == 5) {
        piece += 1;
        k = 0;
    }
    // The band's rows in pixels, whole blocks high (pixel rows run down, metres up; the blocks are counted from the
    // target's first row, which is its bottom one).
    float perMetre = max(ppm, 1.0e-3);
    float offset = mod(u.viewport.y, 4.0);
    float rowLow = 4.0 * ceil((s.place.y - lo.y * perMetre - offset) * 0.25) + offset;
    float rowHigh = 4.0 * floor((s.place.y - hi.y * perMetre - offset) * 0.25) + offset;
    float bandRows = max(4.0 * ceil((rowLow - rowHigh) * 0.25 / float(bands)), bandRowsAtLeast);
    float bandLo = max(lo.y, (s.place.y - (rowLow - float(piece) * bandRows)) / perMetre);
    float bandHi = piece + 1 == bands ? hi.y : min(hi.y, (s.place.y - (rowLow - float(piece + 1) * bandRows)) / perMetre);

    float lift = max(s.extra.w, 0.0);
    Frame f;
    f.pivot = vec2(0.0, 0.42 + lift);
    float roll = s.depth.z;
    f.turn = mat2(cos(roll), -sin(roll), sin(roll), cos(roll));
    f.slide = s.depth.w;
    f.squash = s.state.z > 0.0 ? s.state.z : 1.0;

    float pixelsPerMetre = max(s.place.z, 1.0);
    float aa = max(1.0, min(s.place.w, 24.0) * 0.7) / pixelsPerMetre;
    // Beyond a part's radius its cover fades out over half of aa; 5 mm more is margin for rounding.
    float edge = 0.5 * aa + 0.005;

    float c = s.pose.x;
    float sn = s.pose.y;
    float len = length(vec2(c, sn));
    if (len < 1e-4) {
        c = 1.0;
        sn = 0.0;
    } else {
        c /= len;
        sn /= len;
    }
    bool bedded = s.lamp.x > 0.5;
    float graze = clamp(s.pose.z, 0.0, 1.0);
    if (bedded) graze = clamp(graze - 0.35 * s.lamp.y, 0.0, 1.0);
    float walkPhase = s.pose.w;
    float walk = clamp(s.tint.w, 0.0, 1.5);
    float headTurn = clamp(s.extra.z, -1.0, 1.0);
    float owned = clamp(s.snow.z, 0.0, 1.0);
    float seed = s.state.w;
    float cloudy = clamp(s.state.x, 0.0, 1.0);
    float bob = walk * 0.012 * abs(sin(walkPhase));
    float breath = s.fleece.x > 0.0 ? s.fleece.y * 0.018 : 0.0;
    if (bedded) breath += 0.016 * (s.lamp.z - 0.6 * s.lamp.w);
    float swayTop = s.fleece.x > 0.0 ? s.fleece.z * 0.025 : 0.0;
    float sunk = smooth01(-s.extra.w / 0.08);
    float bodyLift = lift + bob - (bedded ? 0.2 : 0.0) - 0.2 * sunk;

    Reach r;
    r.low = vec2(1.0e9);
    r.high = vec2(-1.0e9);
    r.any = false;

    // The wool puffs, swollen by the breath and at their largest and furthest jitter (6 % of the radius, 1 cm
    // along: the jitter's hash is not worth repeating here exactly), and the tail.
    const vec4 puffs[12] = vec4[12](vec4(0.00, 0.44, 0.00, 0.29), vec4(0.21, 0.46, 0.02, 0.25),
                                    vec4(-0.22, 0.45, -0.02, 0.25), vec4(0.06, 0.60, 0.03, 0.19),
                                    vec4(-0.16, 0.59, 0.00, 0.18), vec4(0.23, 0.58, -0.03, 0.16),
                                    vec4(0.02, 0.42, 0.14, 0.23), vec4(-0.03, 0.42, -0.14, 0.23),
                                    vec4(0.13, 0.30, 0.00, 0.19), vec4(-0.15, 0.30, 0.00, 0.19),
                                    vec4(-0.36, 0.45, 0.00, 0.16), vec4(0.33, 0.40, 0.00, 0.16));
    for (int i = 0; i < 12; ++i) {
        vec4 puff = puffs[i];
        float radius = max(puff.w * 1.06 + breath, 0.0) + 0.01;
        vec3 local = puff.xyz;
        if (local.y > 0.55) local.x += swayTop;
        reachDisc(r, f, sheepToView(local, c, sn, bodyLift).xy, radius + edge, bandLo, bandHi);
    }
    reachDisc(r, f, sheepToView(vec3(-0.47, 0.50, 0.0), c, sn, bodyLift).xy, 0.075 + edge, bandLo, bandHi);
    // The legs, swung and raised by the walk; a bedded or sunken sheep and a cloud-born one without legs have none.
    float legAlpha = bedded ? 0.0 : (1.0 - smooth01(cloudy * 1.6)) * (1.0 - sunk);
    if (legAlpha > 0.0) {
        for (int i = 0; i < 4; ++i) {
            vec2 leg = vec2(i < 2 ? 0.20 : -0.20, (i & 1) == 0 ? 0.13 : -0.13);
            float phase = walkPhase + ((i == 0 || i == 3) ? 0.0 : 3.14159);
            float swing = walk * 0.09 * sin(phase);
            float raise = walk * 0.035 * max(cos(phase), 0.0);
            vec2 hip = sheepToView(vec3(leg.x, 0.30, leg.y), c, sn, bodyLift).xy;
            vec2 hoof = sheepToView(vec3(leg.x + swing, raise, leg.y), c, sn, lift).xy;
            reach(r, f, hip, hoof, 0.042 + edge, bandLo, bandHi);
        }
    }
    // The neck, the head with its muzzle and cap, the ears.
    float headAngle = headTurn * 0.55;
    float hc = cos(headAngle), hs = sin(headAngle);
    vec3 forward = vec3(hc, 0.0, hs);
    vec3 side = vec3(-hs, 0.0, hc);
    vec3 neck = vec3(0.34, 0.52, 0.0);
    vec3 headAt = mix(vec3(0.47, 0.60, 0.0), vec3(0.55, 0.19, 0.0), graze);
    headAt.z += hs * 0.10;
    float headR = mix(0.125, 0.14, owned);
    vec3 headUp = normalize(mix(vec3(0.0, 1.0, 0.0), vec3(0.45, 0.6, 0.0), graze));
    vec3 neckTop = mix(neck, headAt, 0.62) - forward * 0.03;
    reach(r, f, sheepToView(neck, c, sn, bodyLift).xy, sheepToView(neckTop, c, sn, bodyLift).xy, 0.12 + edge,
          bandLo, bandHi);
    reachDisc(r, f, sheepToView(headAt, c, sn, bodyLift).xy, headR + edge, bandLo, bandHi);
    reachDisc(r, f, sheepToView(headAt + forward * 0.095 - headUp * 0.045, c, sn, bodyLift).xy, headR * 0.70 + edge,
              bandLo, bandHi);
    reachDisc(r, f, sheepToView(headAt + headUp * 0.085 - forward * 0.035, c, sn, bodyLift).xy, headR * 0.78 + edge,
              bandLo, bandHi);
    for (int k2 = -1; k2 <= 1; k2 += 2) {
        float sideSign = float(k2);
        float droop = 0.5 + 0.3 * sin(walkPhase * 0.5 + seed * 6.0) * walk;
        vec3 root = headAt + side * (sideSign * headR * 0.85) + headUp * 0.035;
        vec3 tip = root + side * (sideSign * 0.10) - headUp * (0.035 + 0.03 * droop) - forward * 0.02;
        reach(r, f, sheepToView(root, c, sn, bodyLift).xy, sheepToView(tip, c, sn, bodyLift).xy,
              0.032 * (1.0 + 0.15 * owned) + edge, bandLo, bandHi);
    }
    // The scarf: its collar and its end, which swings and lags behind.
    if (abs(s.deco.x) > 0.01) {
        vec3 collar = mix(neck, headAt, 0.3) - headUp * 0.05 + forward * 0.02;
        reachDisc(r, f, sheepToView(collar, c, sn, bodyLift).xy, 0.135 + edge, bandLo, bandHi);
        float swing = clamp(s.deco.w, -1.5, 1.5);
        vec3 endTop = collar + side * 0.08 + forward * 0.04;
        vec3 endLow = endTop + vec3(-0.03 - 0.05 * swing - 0.04 * s.deco2.y, -0.19, 0.03 * swing);
        reach(r, f, sheepToView(endTop, c, sn, bodyLift).xy, sheepToView(endLow, c, sn, bodyLift).xy, 0.036 + edge,
              bandLo, bandHi);
    }
    // The flower by an ear: no kind reaches beyond 1.12 of its size from its middle.
    int flower = int(s.deco.y + 0.5);
    if (flower >= 1 && flower <= 8) {
        float size = 0.062 * clamp(s.deco.z, 0.3, 1.0);
        vec3 stem = headAt + headUp * (headR * 0.95) + side * (headR * 0.55) - forward * 0.02;
        reachDisc(r, f, sheepToView(stem, c, sn, bodyLift).xy, 1.12 * size + edge, bandLo, bandHi);
    }
    // The ground under the sheep: its shadow, or the straw of its bed, a flat ellipse round groundAt.
    if (bedded || s.extra.y > 0.0) {
        vec3 sunView = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.5, 0.6, 0.5));
        float spread = 0.55 * (abs(c) * 0.9 + 0.35);
        vec2 groundAt = vec2(-sunView.x * 0.12, 0.0);
        vec2 half_ = (bedded ? vec2(1.1025 * spread, 0.168) : vec2(1.3 * spread, 0.143)) + 0.005;
        if (!bedded && u.sunScreen.w > 1.5) {
            half_ = max(half_, vec2(1.2 * snowShadowWidth * spread + 0.1, 1.2 * snowShadowHeight + 0.05) + 0.005);
        }
        reach(r, f, groundAt + vec2(-half_.x, -half_.y), groundAt + vec2(half_.x, half_.y), 0.0, bandLo, bandHi);
        reach(r, f, groundAt + vec2(-half_.x, half_.y), groundAt + vec2(half_.x, -half_.y), 0.0, bandLo, bandHi);
    }

    // The band's rectangle within the quad, corners in strip order.
    vec2 boxLo = max(vec2(lo.x, bandLo), r.low);
    vec2 boxHi = min(vec2(hi.x, bandHi), r.high);
    bool shown = piece < bands && r.any && clamp(s.state.y, 0.0, 1.0) > 0.0 && boxLo.x < boxHi.x && boxLo.y < boxHi.y;
    if (!shown) {
        metres = vec2(0.0);
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        return;
    }
    metres = vec2((k & 1) == 0 ? boxLo.x : boxHi.x, k < 2 ? boxLo.y : boxHi.y);
    vec2 pixel = s.place.xy + vec2(metres.x, -metres.y) * ppm;
    gl_Position = pixelToClip(pixel, u.viewport);
    gl_Position.z = clamp(s.depth.x, 0.0, 1.0);
}
