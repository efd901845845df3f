#version 450 core
#include "Common.glsl"
#include "CollieMesh.glsl"

// The dog's body, head, legs and tail from its mesh, posed and seen as the portrait frames it.
layout(location = 0) out vec3 viewNormal;
layout(location = 1) out float coat;
layout(location = 2) out float nearness;
layout(location = 3) out vec3 viewPoint;

void main() {
    vec4 a = mesh[gl_VertexID * 2];
    vec4 b = mesh[gl_VertexID * 2 + 1];
    vec3 p = a.xyz;
    vec3 n = b.xyz;
    poseCollie(p, n, int(a.w + 0.5));
    vec3 view = collieView(p);
    viewPoint = view;
    viewNormal = collieView(n);
    coat = b.w;
    gl_Position = collieClip(view);
    nearness = gl_Position.z;
}
