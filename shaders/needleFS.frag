#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// Needles drawn as fine strokes fanning out from the tuft's axis, darker towards the trunk.

layout(location = 0) in vec2 corner;
layout(location = 1) in vec3 world;
layout(location = 2) flat in vec4 look;
layout(location = 0) out vec4 colour;

void main() {
    float across = corner.y * 2.0 - 1.0;
    // The tuft narrows to a point at both ends.
    float width = sin(PI * clamp(corner.x, 0.0, 1.0)) * 0.9 + 0.1;
    if (abs(across) > width) discard;
    float strokes = abs(fract(corner.x * 7.0 + abs(across) * 3.0) - 0.5);
    if (strokes > 0.38 && abs(across) > 0.2) discard;
    vec3 albedo = mix(vec3(0.02, 0.05, 0.03), vec3(0.05, 0.11, 0.06), look.y) * mix(1.0, 0.45, look.x);
    vec3 rel = world - treeBase();
    vec3 N = normalize(vec3(rel.x, 0.6, rel.z) + vec3(0.0, 0.4, 0.0));
    vec3 lit = treeLight(albedo, N, world, look.x);
    colour = vec4(applyFog(lit, world), 1.0);
}
