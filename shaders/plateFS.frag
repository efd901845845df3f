#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The baked colour plate with the shadows of the drifting clouds laid over its ground: each cloud's shadow is a
// soft ellipse on the ground (cloudShadow: centre x and z, one over its half width, strength), tinted by the
// theme's shadow colour and falling only where the sun reached. The plate's alpha passes through: it tells the live
// blades how much of the ground they may cover.
FRAGMENT_FRAME_UNIFORMS;
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D plate;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D sunlight;

layout(location = 0) in vec2 plateUV;
layout(location = 1) in vec4 ground;
layout(location = 0) out vec4 color;

void main() {
    vec4 texel = texture(plate, plateUV);
    color = texel;
    int shadows = clamp(int(u.counts.x), 0, 8);
    float strength = clamp(u.shadowTint.w, 0.0, 1.0);
    // The sky carries no ground; the far hills lie beyond every shadow.
    if (shadows == 0 || strength <= 0.0 || ground.z <= 0.0 || ground.z > 400.0) return;
    float sum = 0.0;
    for (int i = 0; i < shadows; ++i) {
        vec4 c = u.cloudShadow[i];
        vec2 e = vec2(c.z * (ground.x - c.x), 0.69 * c.z * (ground.y - c.y));
        float f = clamp((dot(e, e) - 0.09) / 0.91, 0.0, 1.0);
        sum += (1.0 - smooth01(f)) * c.w;
    }
    // The snow themes bake the direct sunlight at twice the field's detail.
    float sun = u.sunScreen.w > 1.5 ? texture(sunlight, plateUV).r : ground.w;
    float shade = strength * min(sum, 1.0) * clamp(sun * 1.2, 0.0, 1.0);
    vec3 tint = mix(vec3(1.0), u.shadowTint.rgb, shade);
    color = vec4(texel.rgb * tint, texel.a);
}
