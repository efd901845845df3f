#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#include "Records.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// One tuft of needles per instance: a quad along the spray's axis, as wide as its across vector.
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer Sprays { NeedleSpray sprays[]; };

layout(location = 0) out vec2 corner;
layout(location = 1) out vec3 world;
layout(location = 2) flat out vec4 look; // inner weight, shade, bough weight, length

void main() {
    NeedleSpray spray = sprays[instanceIndex()];
    corner = quadCorner(gl_VertexID);
    vec3 along = spray.along.xyz;
    vec3 across = spray.across.xyz;
    world = spray.origin.xyz + along * corner.x + across * (corner.y * 2.0 - 1.0);
    look = vec4(spray.origin.w, spray.along.w, spray.across.w, length(along));
    gl_Position = treeClip(world);
}
