#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#include "Records.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// One snow lump per instance: a flattened half-ellipsoid of 14 sides and 9 rings lying on its bough (756 vertices).
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer Lumps { SnowLump lumps[]; };

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;
layout(location = 2) flat out vec2 look; // random shade, inner weight

void main() {
    SnowLump lump = lumps[instanceIndex()];
    int quad = gl_VertexID / 6;
    int corner = gl_VertexID % 6;
    const ivec2 corners[6] = ivec2[](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));
    float a = float(quad % 14 + corners[corner].x) / 14.0 * 2.0 * PI;
    float e = float(quad / 14 + corners[corner].y) / 9.0 * (PI * 0.5);
    vec3 ax = lump.axisX.xyz;
    vec3 az = lump.axisZ.xyz;
    float thick = abs(lump.axisZ.w);
    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 unit = vec3(cos(a) * cos(e), sin(e), sin(a) * cos(e));
    world = lump.centre.xyz + ax * unit.x + up * (unit.y * thick) + az * unit.z;
    normal = normalize(normalize(ax) * unit.x / max(length(ax), 0.001) + up * unit.y / max(thick, 0.001) +
                       normalize(az) * unit.z / max(length(az), 0.001));
    look = vec2(lump.centre.w, lump.axisX.w);
    gl_Position = treeClip(world);
}
