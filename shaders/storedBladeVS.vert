#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"
#include "StoredBlade.glsl"

// bladeVS over the blades shaped once per bake and culled for this pass: the same strip, the same culling, the same
// outputs.
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer StoredBladeVertexBlock { StoredBlade blades[]; };
// The blades this pass can show, in grid order (bladeCullKernel); the draw has one instance per entry.
layout(std430, binding = VERTEX_BUFFER(2)) readonly buffer VisibleBladeVertexBlock { uint visible[]; };

layout(location = 0) out vec3 world;
layout(location = 1) out vec3 normal;
layout(location = 2) out float along;
layout(location = 3) flat out vec4 look; // dry, shade, snow, distance

void main() {
    uint index = visible[instanceIndex()];
    StoredBlade s = blades[index];
    vec3 root = s.rootDistance.xyz;
    vec4 rootClip = lensClip(root);
    vec4 tipClip = lensClip(root + vec3(0.0, tallestBlade, 0.0));
    float margin = 1.1 + 0.6 / max(rootClip.w, 0.1);
    bool outside = rootClip.w <= 0.05 || abs(rootClip.x) > margin * rootClip.w || tipClip.y < -1.05 * tipClip.w;
    Blade b = loadBlade(s);
    if (outside || b.live || b.buried) {
        gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        world = root;
        normal = vec3(0.0, 1.0, 0.0);
        along = 0.0;
        look = vec4(0.0);
        return;
    }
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
