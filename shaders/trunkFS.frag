#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// Dark, furrowed bark.

layout(location = 0) in vec3 world;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec4 colour;

void main() {
    vec3 rel = world - treeBase();
    float furrow = vnoise(vec2(atan(rel.z, rel.x) * 5.0, rel.y * 9.0));
    vec3 albedo = vec3(0.075, 0.05, 0.035) * mix(0.6, 1.2, furrow);
    colour = vec4(applyFog(treeLight(albedo, normalize(normal), world, 0.6), world), 1.0);
}
