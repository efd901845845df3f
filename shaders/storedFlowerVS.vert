#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// flowerVS over the flowers worked out once per bake (meadowShapesKernel): only the view test and the quad turned
// to the eye are left for each pass.
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer FlowerBlock { vec4 flowers[]; };

layout(location = 0) out vec2 corner;
layout(location = 1) out vec3 world;
layout(location = 2) flat out vec4 kind; // palette entry, shade, distance, petals

void main() {
    uint index = uint(instanceIndex());
    vec4 rootKept = flowers[3u * index];
    vec3 root = rootKept.xyz;
    vec4 rootClip = lensClip(root);
    bool outside = rootClip.w <= 0.05 || abs(rootClip.x) > 1.2 * rootClip.w || rootClip.y < -1.3 * rootClip.w;
    if (rootKept.w < 0.5 || outside) {
        gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        corner = vec2(0.0);
        world = root;
        kind = vec4(0.0);
        return;
    }
    vec4 centreSize = flowers[3u * index + 1u];
    corner = quadCorner(gl_VertexID) * 2.0 - 1.0;
    vec3 right = eyeRight();
    vec3 up = normalize(eyeUp() + vec3(0.0, 0.0, 0.35));
    world = centreSize.xyz + (right * corner.x + up * corner.y * 0.8) * centreSize.w;
    kind = flowers[3u * index + 2u];
    gl_Position = lensClip(world);
}
