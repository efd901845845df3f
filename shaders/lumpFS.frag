#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// Snow on the boughs: bright on top, bluish where it turns away, warm where the lamps reach.

layout(location = 0) in vec3 world;
layout(location = 1) in vec3 normal;
layout(location = 2) flat in vec2 look;
layout(location = 0) out vec4 colour;

void main() {
    vec3 N = normalize(normal);
    vec3 albedo = vec3(0.82, 0.85, 0.9) * mix(0.9, 1.03, look.x);
    vec3 lit = treeLight(albedo, N, world, look.y * 0.5);
    lit += SLOT(816).z * sunColour() * pow(max(N.y, 0.0), 8.0) * 0.05;
    colour = vec4(applyFog(lit, world), 1.0);
}
