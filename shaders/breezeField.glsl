// The breeze over the baked grass, for the plate grid's vertex stage: gusts that roll across the meadow downwind,
// each one leaning the grass it passes over a little downwind, and between gusts the blades nod in patches. It is
// worked out once per grid vertex (one field texel) and only moves where the plate is read from, so the fragment
// stage stays the plain texture copy a software renderer draws fastest.
//
// The host binds the breeze block at vertex buffer 3: (the breeze's clock in seconds, its strength (0 for no
// breeze), the depth in metres where it starts, the depth beyond which it has faded out). The clock advances in
// steps, a few a second, so that between two steps the field draws the very same pixels. Include it after
// Records.glsl and the declaration of the frame uniforms; it reads the noise at vertex texture 1.
layout(std430, binding = VERTEX_BUFFER(3)) readonly buffer BreezeFieldBlock { vec4 breezeField; };
layout(binding = VERTEX_TEXTURE(1)) uniform sampler2D breezeNoise;

// The sideways shift of the plate's texels at a ground point, in pixels (positive to the right).
float fieldBreeze(vec4 ground) {
    float depth = ground.z;
    float strength = clamp(breezeField.y, 0.0, 2.0);
    if (strength <= 0.0 || depth <= 0.0) return 0.0;
    // Only where grass reads as grass: from the near rows (or where the live blades hand over) out to the far
    // meadow, never the hills.
    float fade = smooth01((depth - breezeField.z) / 6.0) * (1.0 - smooth01((depth - 0.45 * breezeField.w) /
                                                                           (0.55 * breezeField.w)));
    if (fade <= 0.0) return 0.0;
    vec2 windDir = dot(u.wind.xy, u.wind.xy) > 0.0 ? normalize(u.wind.xy) : vec2(1.0, 0.0);
    float t = breezeField.x;
    vec2 p = ground.xy;
    // Gust fronts some thirty metres wide drifting at about five metres a second, broken up by a finer, faster
    // pattern.
    float broad = textureLod(breezeNoise, p * 0.004 - windDir * (t * 0.02), 3.0).r;
    float fine = textureLod(breezeNoise, p * 0.013 - windDir * (t * 0.075), 2.0).g;
    float gust = smooth01((0.72 * broad + 0.28 * fine - 0.42) / 0.3);
    // The blades also nod on their own between gusts, each patch in its own phase.
    float nod = sin(t * 2.1 + dot(p, windDir) * 0.7 + 6.2831853 * fine);
    float w = fade * strength;
    // Far grass is a few pixels tall: its lean moves less of the picture than near grass does.
    float reach = clamp(14.0 / max(depth, 1.0), 0.35, 1.0);
    return w * reach * (1.1 * gust + 0.35 * nod) * sign(windDir.x + 1e-4);
}
