#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// The ground under the grass and the distant hills: dark turf under the blades near by, the hills' grass with dry
// patches far off, snow where the theme has it; lit by the sun (with the hills' and the blades' shadows), the sky
// and the light bounced from the ground, then faded into the fog.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D shadowMaps[3];
layout(binding = FRAGMENT_TEXTURE(3)) uniform sampler2D hillLight;

layout(location = 0) in vec3 world;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 aux;

void main() {
    vec3 N = normalize(normal);
    vec2 xz = world.xz;
    float d = apexDistance(world);
    vec3 V = normalize(world - eyePosition());

    float patches = octaves3(xz * 0.0045 + 5.0);
    float fine = vnoise(xz * 0.08 + 2.0);
    vec3 hill = mix(SLOT(352).xyz, SLOT(368).xyz, smooth01((patches - 0.42) * 4.0 + (fine - 0.5) * 0.8));
    // Near by the ground is mostly the shade between grass roots.
    vec3 turf = mix(SLOT(304).xyz * 0.9, SLOT(320).xyz * 0.55, fine * 0.6);
    vec3 albedo = mix(turf, hill * 1.15, smooth01((d - 40.0) / 160.0));
    // Slopes facing away from the sun and steep flanks show more dry grass and earth.
    albedo = mix(albedo, SLOT(368).xyz * 0.8, smooth01((0.9 - N.y) * 5.0) * 0.5);

    float snow = snowCover(xz);
    if (d > 150.0) {
        // The patchy cover of the pasture does not carry to the far hills: there the snow lies on the gentle slopes
        // and crowns and leaves the steep flanks and gullies dark, so that on a snowy night the hills hold the light
        // of the snow instead of standing as one black wall.
        float farSnow = 0.0;
        if (firstSnow()) {
            float lie = smooth01((N.y - 0.62) * 4.0);
            float drifts = smooth01((octaves3(xz * 0.012 + 31.0) - 0.3) * 2.6);
            farSnow = clamp(0.3 + 0.7 * lie * mix(0.6, 1.0, drifts) + 0.2 * smooth01((patches - 0.55) * 3.0), 0.0, 0.96);
        }
        snow = max(mix(snow, farSnow, smooth01((d - 150.0) / 30.0)), SLOT(816).x);
    }
    vec3 snowAlbedo = vec3(0.86, 0.88, 0.92) * mix(0.92, 1.04, fine);
    // Snow on the far hills shows their form only by its light: a little less bright than the pasture's snow, so
    // that the tone curve keeps the difference between its sunward and its shaded slopes, and the sky's light falling
    // off on the flanks that turn from it, so that the hills do not stand as one pale wall.
    float farSnow = snow * smooth01((d - 150.0) / 80.0);
    snowAlbedo *= mix(1.0, 0.78, farSnow);
    float snowSky = mix(1.0, 0.1 + 0.9 * pow(clamp(N.y, 0.0, 1.0), 4.0), farSnow);
    albedo = mix(albedo, snowAlbedo, snow);

    vec2 hills = texture(hillLight, hillMapCoord(xz)).rg;
    float sun = min(hills.r, cascadeShadow(world, shadowMaps));
    vec3 L = sunDirection();
    float diffuse = max(dot(N, L), 0.0);
    vec3 light = sunColour() * sun * diffuse;
    vec3 sky = mix(SLOT(240).xyz, SLOT(224).xyz, 0.6) * SLOT(224).w * hills.g * (0.45 + 0.55 * N.y) * snowSky;
    vec3 bounce = SLOT(256).xyz * (1.0 - N.y * 0.5);
    vec3 lit = albedo * (light + sky * 0.6 + bounce);
    // Snow glints where the sun grazes it.
    lit += snow * sunColour() * sun * pow(max(dot(reflect(V, N), L), 0.0), 24.0) * 0.15;

    colour = vec4(applyFog(lit, world), 0.0);
    aux = vec4(world.x, world.z, viewDepth(world), sun);
}
