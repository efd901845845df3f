#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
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
    const vec3 palette[4] = vec3[](vec3(0.92, 0.9, 0.84), vec3(0.95, 0.78, 0.2), vec3(0.62, 0.42, 0.78),
                                   vec3(0.5, 0.62, 0.9));
    vec3 petal = palette[int(kind.x)] * mix(0.8, 1.05, kind.y) * (0.85 + 0.15 * (1.0 - r));
    vec3 albedo = r < 0.28 ? vec3(0.9, 0.62, 0.12) : petal;
    vec2 hills = texture(hillLight, hillMapCoord(world.xz)).rg;
    float sun = min(hills.r, cascadeShadow(world, shadowMaps));
    vec3 L = sunDirection();
    vec3 light = sunColour() * sun * (0.45 + 0.35 * max(L.y, 0.0)) +
                 mix(SLOT(240).xyz, SLOT(224).xyz, 0.5) * SLOT(224).w * hills.g * 0.5 + SLOT(256).xyz;
    colour = vec4(applyFog(albedo * light, world), liveCover(kind.z));
    aux = vec4(world.x, world.z, viewDepth(world), sun);
}
