#version 450 core
#include "Common.glsl"
#define BAKE_BINDING COMPUTE_BUFFER(0)
#define BAKE_BLOCK BakeComputeBlock
#include "Bake.glsl"

// Writes one 40-byte record per slot of the blade rows that may hold live blades: the blade itself when it is live
// and in view, else an empty slot (live mark 0). Record words, little-endian:
//   0-2  root x, y, z (float, metres)
//   3    live mark (low 16 bits, 1 when live) | height in metres (half float, high 16 bits)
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

// The Christmas-Eve pasture (light mode 2) keeps the plain light of a blade (one normal, no hills) under its night
// sky, whose look is drawn to that light.
bool plainLight() { return lightMode() > 1.5; }

vec3 plainShade(Blade b, float t, float sun, vec2 uv, float aspect) {
    vec3 p = bladePoint(b, t, 0.0);
    vec3 V = normalize(p - eyePosition());
    vec3 N = normalize(vec3(-b.face.y, 0.25, b.face.x));
    vec3 albedo = bladeAlbedo(t, b.dry, b.shade, snowCover(b.root.xz));
    vec3 lit = bladeLight(albedo, N, V, t, sun, mix(0.35, 1.0, t));
    return finalLook(applyFog(lit, p), look, uv, aspect);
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
    return finalLook(applyFog(lit, p), look, uv, aspect);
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
    if (plainLight()) {
        sunRoot = cascadeShadow(bladePoint(b, 0.15, 0.0), shadowMaps);
        sunTip = cascadeShadow(bladePoint(b, 0.9, 0.0), shadowMaps);
        rootColour = plainShade(b, 0.1, sunRoot, uv, aspect);
        tipColour = plainShade(b, 1.0, sunTip, uv, aspect);
    }

    words[base + 0u] = floatBitsToUint(b.root.x);
    words[base + 1u] = floatBitsToUint(b.root.y);
    words[base + 2u] = floatBitsToUint(b.root.z);
    words[base + 3u] = 1u | (packHalf2x16(vec2(b.height, 0.0)) << 16);
    words[base + 4u] = packHalf2x16(vec2(b.width, b.bend));
    words[base + 5u] = packHalf2x16(b.lean);
    words[base + 6u] = packColour(rootColour, b.phase);
    words[base + 7u] = packColour(tipColour, 0.5 * (sunRoot + sunTip));
    words[base + 8u] = packHalf2x16(b.face);
    words[base + 9u] = floatBitsToUint(b.distance);
}
