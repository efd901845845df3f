#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// A flower head: a ring of rounded petals around a golden eye, in one of four field colours.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D shadowMaps[3];
layout(binding = FRAGMENT_TEXTURE(3)) uniform sampler2D hillLight;

layout(location = 0) in vec2 corner;
layout(location = 1) in vec3 world;
layout(location = 2) flat in vec4 kind;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 aux;

void main() {
    float r = length(corner);
    float a = atan(corner.y, corner.x);
    float petals = kind.w;
    float edge = 0.62 + 0.38 * abs(cos(a * petals * 0.5));
    if (r > edge) discard;
    const vec3 palette[4] = vec3[](vec3(0.95, 0.74, 0.16), vec3(0.9, 0.88, 0.82), vec3(0.66, 0.4, 0.72),
                                   vec3(0.55, 0.6, 0.92));
    vec3 petal = palette[int(kind.x)] * mix(0.8, 1.05, kind.y) * (0.85 + 0.15 * (1.0 - r));
    vec3 albedo = r < 0.28 ? vec3(0.9, 0.62, 0.12) : petal;
    vec2 hills = texture(hillLight, hillMapCoord(world.xz)).rg;
    float sun = min(hills.r, cascadeShadow(world, shadowMaps));
    vec3 L = sunDirection();
    // Flowers sit down in the sward: the blades around them take much of the sky.
    vec3 light = sunColour() * sun * (0.25 + 0.3 * max(L.y, 0.0)) +
                 mix(SLOT(240).xyz, SLOT(224).xyz, 0.5) * SLOT(224).w * hills.g * 0.22 + SLOT(256).xyz;
    // A flower head stands above the sward, so in the live zone it covers the live blades too: they would
    // otherwise be drawn over every flower of the near meadow. A head a pixel or two wide reaches only part of the
    // passes, and the live blades, weighed by what the cover leaves, would all but paint it out, so its cover counts
    // three times over: a pixel it reaches in a third of the passes is its own.
    float cover = kind.z < SLOT(752).w ? 1.0 : liveCover(kind.z);
    colour = vec4(applyFog(albedo * light, world), 3.0 * cover);
    aux = vec4(world.x, world.z, viewDepth(world), sun);
}
