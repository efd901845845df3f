#version 450 core
#include "Common.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// The fir's trunk: a tapering cylinder of 16 sides and 7 rings, as plain triangles (672 vertices).

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;

void main() {
    int quad = gl_VertexID / 6;
    int corner = gl_VertexID % 6;
    const ivec2 corners[6] = ivec2[](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));
    int side = quad % 16 + corners[corner].x;
    int ring = quad / 16 + corners[corner].y;
    float a = float(side) / 16.0 * 2.0 * PI;
    float t = float(ring) / 7.0;
    float height = SLOT(832).w;
    float r = mix(0.11, 0.025, t);
    vec3 n = vec3(cos(a), 0.0, sin(a));
    world = treeBase() + vec3(0.0, -0.05 + t * height * 0.92, 0.0) + n * r;
    normal = n;
    gl_Position = treeClip(world);
}
