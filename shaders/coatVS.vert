#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#include "CollieMesh.glsl"

// The dog's coat: each instance is a tuft of 36 strands rooted at one mesh vertex of the body, each strand a ribbon
// of 18 segments that leaves the skin along its normal and droops towards the tail and the ground. Tufts thicken
// the outline into fur.
layout(location = 0) out vec3 viewNormal;
layout(location = 1) out float coat;
layout(location = 2) out float nearness;
layout(location = 3) out vec3 viewPoint;

const int strandVertices = 108; // 18 segments of two triangles

float strandHash(float n) {
    return fract(sin(n * 91.3458 + 1.7) * 47453.5453);
}

void main() {
    int vertices = mesh.length() / 2;
    int tuft = instanceIndex();
    int rootIndex = (tuft * 7919 + 13) % max(vertices, 1);
    vec4 a = mesh[rootIndex * 2];
    vec4 b = mesh[rootIndex * 2 + 1];
    int part = int(a.w + 0.5);
    int strand = gl_VertexID / strandVertices;
    int corner = gl_VertexID % 6;
    int segment = (gl_VertexID % strandVertices) / 6;
    // Two triangles of a segment: corners (0, 1, 2) and (2, 1, 3) of its quad.
    const ivec2 quad[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1));
    float t = (float(segment) + float(quad[corner].y)) / 18.0;
    float sideSign = float(quad[corner].x) * 2.0 - 1.0;

    vec3 n = normalize(b.xyz);
    vec3 tangent = normalize(cross(n, abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 bitangent = cross(n, tangent);
    float seed = float(tuft * 36 + strand);
    float angle = strandHash(seed) * 6.2831853;
    vec2 spread = vec2(cos(angle), sin(angle)) * 0.05 * sqrt(strandHash(seed + 3.0));
    // Longer fur on the body and tail, short on the head and legs.
    float length_ = (part == 0 || part == 6 ? 0.045 : 0.018) * (0.6 + 0.8 * strandHash(seed + 5.0));
    vec3 droop = vec3(-0.6, -0.8, 0.0);
    vec3 root = a.xyz + tangent * spread.x + bitangent * spread.y - n * 0.004;
    vec3 p = root + (n * t + droop * (t * t * 0.6)) * length_;
    vec3 across = normalize(cross(n + droop * t, vec3(0.0, 0.0, 1.0)) + 1e-4);
    p += across * sideSign * 0.0025 * (1.0 - t);
    vec3 normal = n;
    poseCollie(p, normal, part);
    vec3 view = collieView(p);
    viewPoint = view;
    viewNormal = collieView(normal);
    coat = b.w;
    gl_Position = collieClip(view);
    nearness = gl_Position.z;
}
