#version 450 core
#include "Common.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"
#include "StoredBlade.glsl"

// bladeVS over the blades shaped once per bake and culled for this pass: the same strip and the same outputs. The
// culling is all bladeCullKernel's: it lists only blades bladeVS would draw, and of them only those that reach a
// pixel.
// The blades this pass can show, in grid order (bladeCullKernel), one instance each: their records come as
// attributes of the instance.
layout(location = 0) in vec4 rootDistance;
layout(location = 1) in vec4 shape;
layout(location = 2) in vec4 directions;
layout(location = 3) in vec4 lookFlags;

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;
layout(location = 2) out float along;
layout(location = 3) flat out vec4 look; // dry, shade, snow, distance

void main() {
    StoredBlade s = StoredBlade(rootDistance, shape, directions, lookFlags);
    Blade b = loadBlade(s);
    int v = gl_VertexID;
    float t = v >= 8 ? 1.0 : float(v >> 1) / 4.0;
    float side = v >= 8 ? 0.0 : ((v & 1) == 0 ? -1.0 : 1.0);
    world = bladePoint(b, t, side);
    vec3 tangent = bladePoint(b, min(t + 0.05, 1.0), 0.0) - bladePoint(b, max(t - 0.05, 0.0), 0.0);
    normal = normalize(cross(vec3(b.face.x, 0.0, b.face.y), tangent));
    along = t;
    look = vec4(b.dry, b.shade, s.lookFlags.y, b.distance);
    gl_Position = lensClip(world);
}
