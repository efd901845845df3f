#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// A baked grass blade, lit with the sun through it and its neighbours' shadows.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D shadowMaps[3];
layout(binding = FRAGMENT_TEXTURE(3)) uniform sampler2D hillLight;

layout(location = 0) in vec3 world;
layout(location = 1) in vec3 normal;
layout(location = 2) in float along;
layout(location = 3) flat in vec4 look;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 aux;

void main() {
    vec3 V = normalize(world - eyePosition());
    vec2 hills = texture(hillLight, hillMapCoord(world.xz)).rg;
    float sun = min(hills.r, cascadeShadow(world, shadowMaps));
    // Blades shade their own roots: the sky reaches the bottom of the sward less.
    float sky = hills.g * mix(0.35, 1.0, along);
    vec3 albedo = bladeAlbedo(along, look.x, look.y, look.z);
    vec3 lit = bladeLight(albedo, normalize(normal), V, along, sun, sky);
    colour = vec4(applyFog(lit, world), liveCover(look.w));
    aux = vec4(world.x, world.z, viewDepth(world), sun);
}
