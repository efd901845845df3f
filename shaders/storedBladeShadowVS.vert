#version 450 core
#include "Common.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"
#include "StoredBlade.glsl"

// bladeShadowVS over the blades shaped once per bake and culled for this cascade.
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer CascadeVertexBlock { vec4 cascade; };
layout(location = 0) in vec4 rootDistance;
layout(location = 1) in vec4 shape;
layout(location = 2) in vec4 directions;
layout(location = 3) in vec4 lookFlags;

void main() {
    StoredBlade s = StoredBlade(rootDistance, shape, directions, lookFlags);
    mat4 lightClip = bakeMatrix(528 + 64 * int(cascade.x));
    vec4 root = lightClip * vec4(s.rootDistance.xyz, 1.0);
    if (any(greaterThan(abs(root.xy), vec2(1.05)))) {
        gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        return;
    }
    Blade b = loadBlade(s);
    if (b.buried) {
        gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        return;
    }
    int v = gl_VertexID;
    float t = v >= 8 ? 1.0 : float(v >> 1) / 4.0;
    float side = v >= 8 ? 0.0 : ((v & 1) == 0 ? -1.0 : 1.0);
    // Seen from the sun a blade is broader than its face shows the eye: widen it so the shadow is not a hairline.
    b.width *= 1.6;
    gl_Position = lightClip * vec4(bladePoint(b, t, side), 1.0);
}
