#version 450 core
#include "Common.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// One triangle over the whole pass target that feeds the blade fragment stage as if a blade covered every pixel:
// the fragment work of a bake pass without its geometry, the yardstick its cost is measured against. The points run
// from near the eye to the far meadow down the target, so that every shadow cascade and the fog are read.
layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;
layout(location = 2) out float along;
layout(location = 3) flat out vec4 look; // dry, shade, snow, distance

void main() {
    vec2 uv = coverCorner(gl_VertexID);
    vec3 forward = eyeForward();
    vec3 across = normalize(cross(forward, vec3(0.0, 1.0, 0.0)));
    vec3 ahead = normalize(vec3(forward.x, 0.0, forward.z));
    vec3 point = eyePosition() + ahead * mix(120.0, 4.0, uv.y) + across * (uv.x - 0.5) * 40.0;
    world = vec3(point.x, 0.0, point.z);
    normal = vec3(0.0, 1.0, 0.0);
    along = uv.x;
    look = vec4(0.3, 0.5, 0.0, 30.0);
    gl_Position = coverClip(gl_VertexID);
}
