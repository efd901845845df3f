#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// The ground as a polar mesh in front of the eye: one row of 640 segments per instance, 240 rows from 1.6 m to
// 60 m and 460 rows from there to 2900 m, each row farther than the last by a constant ratio.

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;

float bandDistance(float row) {
    float nearRows = SLOT(496).x;
    float farRows = SLOT(496).w;
    float split = SLOT(512).y;
    if (row <= nearRows) return 1.6 * pow(split / 1.6, row / nearRows);
    return split * pow(SLOT(512).z / split, (row - nearRows) / farRows);
}

void main() {
    float column = float(gl_VertexID >> 1);
    float row = float(instanceIndex() + (gl_VertexID & 1));
    float d = bandDistance(row);
    vec2 xz = polarPoint(d, column / SLOT(496).y, SLOT(512).x);
    world = terrainPoint(xz);
    normal = terrainNormal(xz, world.y, max(0.05, d * 0.004));
    gl_Position = lensClip(world);
}
