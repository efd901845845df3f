#version 450 core
#include "Common.glsl"
#define BAKE_BINDING COMPUTE_BUFFER(0)
#define BAKE_BLOCK BakeComputeBlock
#include "Bake.glsl"

// Writes one 40-byte record per slot of the blade rows that may hold live blades: the blade itself when it is live
// and in view, else an empty slot (live mark 0). Record words, little-endian:
//   0-2  root x, y, z (float, metres)
//   3    live mark (low 16 bits, non-zero when live: the blend curve, see blendMark) | height in metres (half
//        float, high 16 bits)
//   4    root width in metres, bend (half floats)
//   5    lean direction x, z (half floats)
//   6    root colour rgb (8 bits each, gamma 2.2 encoded, after the final look) | sway phase (8 bits)
//   7    tip colour rgb (as above) | sunlight on the blade (8 bits)
//   8    across direction x, z (half floats)
//   9    distance key in metres (float): the row's distance from the apex, so keys never fall along the records
layout(std430, binding = COMPUTE_BUFFER(1)) writeonly buffer Records { uint words[]; };
layout(std430, binding = COMPUTE_BUFFER(2)) readonly buffer Range {
    vec4 range; // first instance, slot count, grid columns
    vec4 look;  // exposure, saturation, contrast, vignette
};
layout(binding = COMPUTE_TEXTURE(0)) uniform sampler2D shadowMaps[3];
layout(binding = COMPUTE_TEXTURE(3)) uniform sampler2D hillLight;

layout(local_size_x = 64) in;

uint packColour(vec3 c, float extra) {
    return packUnorm4x8(vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), clamp(extra, 0.0, 1.0)));
}

// The bake mixes a thin blade with what lies around it (the passes' jitter, the lens blur) before the final look,
// while a live blade is graded alone and mixed with its surroundings by the compositor's samples afterwards. The look's
// toe darkens that mix of a dark blade and its lift brightens that of a bright one, so a live blade takes a share of
// the difference that a blade half covering its pixels would show: graded with its gap, against graded alone.
const float liveCoverShare = 0.5;

vec3 coveredLook(vec3 hdr, vec2 uv, float aspect) {
    const vec3 luma = vec3(0.2126, 0.7152, 0.0722);
    vec3 alone = finalLook(hdr, look, uv, aspect);
    vec3 mixed = 2.0 * finalLook(0.5 * hdr, look, uv, aspect);
    float a = dot(alone, luma);
    float lift = a > 1.0e-4 ? clamp(dot(mixed, luma) / a, 0.6, 1.4) : 1.0;
    return clamp(alone * pow(lift, liveCoverShare), 0.0, 1.0);
}

// Lit exactly as bladeFS lights a baked blade at the same point: its normal follows the bend, the hills take their
// share of the sun and the sky, and the sward shades the lower blade from the sky.
vec3 shadedAt(Blade b, float t, float shadow, vec2 uv, float aspect) {
    vec3 p = bladePoint(b, t, 0.0);
    vec3 V = normalize(p - eyePosition());
    vec3 tangent = bladePoint(b, min(t + 0.05, 1.0), 0.0) - bladePoint(b, max(t - 0.05, 0.0), 0.0);
    vec3 N = normalize(cross(vec3(b.face.x, 0.0, b.face.y), tangent));
    vec2 hills = textureLod(hillLight, hillMapCoord(p.xz), 0.0).rg;
    float sun = min(hills.r, shadow);
    vec3 albedo = bladeAlbedo(t, b.dry, b.shade, snowCover(b.root.xz));
    vec3 lit = bladeLight(albedo, N, V, t, sun, hills.g * mix(0.35, 1.0, t));
    return coveredLook(applyFog(lit, p), uv, aspect);
}

// The two ends of a blade are stored after the final look, whose toe bends the dark values: a blend between them that
// runs straight would make the middle of a dark blade (a dusk, a snowy night) brighter than the bake's blade, which
// goes through the look at each pixel. The blend runs as t to the power k instead, k chosen so that the middle of the
// blade meets its own colour there. The live mark carries k in 8192ths; a mark of 1 (blades stored without a curve)
// blends straight.
//
// Where the blades fade in (N1 to N2) the bake sees them through a lens blur of two or three pixels, which mixes each
// blade with its neighbours before the look and so lifts the middle of the blade back to a straight blend: the curve
// comes in only past those rows.
uint blendMark(vec3 root, vec3 middle, vec3 tip, float d) {
    vec4 zone = SLOT(752);
    float sharp = smooth01(d - zone.y);
    const vec3 luma = vec3(0.2126, 0.7152, 0.0722);
    float r = dot(root, luma), m = dot(middle, luma), t = dot(tip, luma);
    if (abs(t - r) < 1.0e-3) return 8192u;
    float share = clamp((m - r) / (t - r), 0.03, 0.97);
    float k = mix(1.0, clamp(log(share) / log(0.5), 0.25, 6.0), sharp);
    return uint(clamp(round(k * 8192.0), 2.0, 65535.0));
}

void main() {
    uint slot = gl_GlobalInvocationID.x;
    uint count = uint(range.y);
    if (slot >= count) return;
    uint base = slot * 10u;
    uint index = uint(range.x) + slot;
    BladeSpot spot = bladeSpot(index);
    vec4 clip = lensClip(spot.root);
    vec4 tip = lensClip(spot.root + vec3(0.0, tallestBlade, 0.0));
    bool visible = clip.w > 0.05 && abs(clip.x) < 1.08 * clip.w && tip.y > -1.05 * tip.w && clip.y < 1.05 * clip.w;
    Blade b;
    if (visible) b = makeBlade(index, spot);
    if (!visible || !b.live) {
        for (uint k = 0u; k < 10u; ++k) words[base + k] = 0u;
        words[base + 9u] = floatBitsToUint(spot.distance);
        return;
    }
    vec2 uv = vec2(clip.x / clip.w * 0.5 + 0.5, 0.5 - clip.y / clip.w * 0.5);
    float aspect = plateSize().x / plateSize().y;
    // The neighbours' shadows fall on a blade in patches; each end takes the mean of its half, so that the blend
    // between the ends carries as much sun as the baked blade's fragments do.
    float sunMiddle = cascadeShadow(bladePoint(b, 0.5, 0.0), shadowMaps);
    float sunRoot = 0.5 * (cascadeShadow(bladePoint(b, 0.12, 0.0), shadowMaps) + sunMiddle);
    float sunTip = 0.5 * (cascadeShadow(bladePoint(b, 0.88, 0.0), shadowMaps) + sunMiddle);
    vec3 rootColour = shadedAt(b, 0.0, sunRoot, uv, aspect);
    vec3 tipColour = shadedAt(b, 1.0, sunTip, uv, aspect);
    // The curve follows the blade's light from root to tip under one sun, not the patches of its neighbours' shadows.
    float sunEven = 0.5 * (sunRoot + sunTip);
    uint mark = blendMark(shadedAt(b, 0.0, sunEven, uv, aspect), shadedAt(b, 0.5, sunEven, uv, aspect),
                          shadedAt(b, 1.0, sunEven, uv, aspect), b.distance);

    words[base + 0u] = floatBitsToUint(b.root.x);
    words[base + 1u] = floatBitsToUint(b.root.y);
    words[base + 2u] = floatBitsToUint(b.root.z);
    words[base + 3u] = mark | (packHalf2x16(vec2(b.height, 0.0)) << 16);
    words[base + 4u] = packHalf2x16(vec2(b.width, b.bend));
    words[base + 5u] = packHalf2x16(b.lean);
    words[base + 6u] = packColour(rootColour, b.phase);
    words[base + 7u] = packColour(tipColour, 0.5 * (sunRoot + sunTip));
    words[base + 8u] = packHalf2x16(b.face);
    words[base + 9u] = floatBitsToUint(b.distance);
}
