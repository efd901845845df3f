#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// groundVS over the mesh points worked out once per bake (meadowShapesKernel).
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer GroundPointBlock { vec4 ground[]; };

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;

void main() {
    uint columns = uint(SLOT(496).y) + 1u;
    uint column = uint(gl_VertexID >> 1);
    uint row = uint(instanceIndex() + (gl_VertexID & 1));
    uint id = row * columns + column;
    world = ground[2u * id].xyz;
    normal = ground[2u * id + 1u].xyz;
    gl_Position = lensClip(world);
}
