// The baked colour plate with the shadows of the drifting clouds laid over its ground: each cloud's shadow is a
// soft ellipse on the ground (cloudShadow: centre x and z, one over its half width, strength), tinted by the
// theme's shadow colour and falling only where the sun reached. The plate's alpha passes through: it tells the live
// blades how much of the ground they may cover.
//
// The stages that include this differ only in what the host knows of the frame beforehand, so that a software
// renderer, which runs both sides of every branch (and has a fast path for a stage that only copies a texture),
// does no work the frame cannot use: plateFS sums the shadows its vertex stage lists for the pixel's part of the grid,
// plateTexelFS serves a frame without cloud shadows and the grid's tiles no shadow reaches.
FRAGMENT_FRAME_UNIFORMS;
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D plate;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D sunlight;

layout(location = 0) in vec2 plateUV;
layout(location = 1) in vec4 ground;
// The shadows that may fall on this part of the grid, four bits an index in rising order, and how many (8 and every
// index where the vertex stage did not sort them).
layout(location = 2) flat in uint shadowList;
layout(location = 3) flat in int shadowCount;
layout(location = 0) out vec4 color;

// mayShadow false: the frame has no cloud shadow or no shadow strength. sunMap: the direct sunlight comes from its
// own map (u.sunScreen.w > 1.5).
vec4 plateColor(bool mayShadow, bool sunMap) {
    vec4 texel = texture(plate, plateUV);
    if (!mayShadow) return texel;
    int shadows = clamp(int(u.counts.x), 0, 8);
    float strength = clamp(u.shadowTint.w, 0.0, 1.0);
    // The sky carries no ground; the far hills lie beyond every shadow.
    if (shadows == 0 || strength <= 0.0 || ground.z <= 0.0 || ground.z > 400.0) return texel;
    float sum = 0.0;
    // A shadow left out would add nothing here, so the sum is the same.
    int listed = min(shadows, shadowCount);
    for (int i = 0; i < listed; ++i) {
        vec4 c = u.cloudShadow[(shadowList >> (4 * i)) & 15u];
        vec2 e = vec2(c.z * (ground.x - c.x), 0.69 * c.z * (ground.y - c.y));
        float f = clamp((dot(e, e) - 0.09) / 0.91, 0.0, 1.0);
        sum += (1.0 - smooth01(f)) * c.w;
    }
    // The snow themes bake the direct sunlight at twice the field's detail.
    float sun = sunMap ? texture(sunlight, plateUV).r : ground.w;
    float shade = strength * min(sum, 1.0) * clamp(sun * 1.2, 0.0, 1.0);
    vec3 tint = mix(vec3(1.0), u.shadowTint.rgb, shade);
    return vec4(texel.rgb * tint, texel.a);
}
