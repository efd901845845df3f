#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// One near grass blade per instance, from its 40-byte record: root x in lane 0, root height in lane 1, root z in
// lane 2. The strip climbs the blade in `segments` pieces, two vertices a level and one at the tip; the breeze map
// bends it and the press map flattens it, both read at the root's place on the ground rectangle.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer BladeVertexBlock { float blades[]; };
layout(std430, binding = VERTEX_BUFFER(2)) readonly buffer RunVertexBlock { mat4 viewProj; vec4 ground; vec4 run; };
layout(binding = VERTEX_TEXTURE(0)) uniform sampler2D breeze;
layout(binding = VERTEX_TEXTURE(1)) uniform sampler2D pressMap;

const int bladeFloats = 10;

layout(location = 0) out float height;

void main() {
    int base = instanceIndex() * bladeFloats;
    vec3 root = vec3(blades[base], blades[base + 1], blades[base + 2]);
    float segments = max(run.x, 1.0);
    float level = min(float(gl_VertexID >> 1), segments) / segments;
    float side = gl_VertexID >= int(2.0 * segments) ? 0.0 : float(gl_VertexID & 1) * 2.0 - 1.0;

    vec2 groundUV = (root.xz - ground.xy) * ground.zw;
    vec4 wind = textureLod(breeze, groundUV, 0.0);
    vec4 press = textureLod(pressMap, groundUV, 0.0);
    float tall = 0.16 * (1.0 - 0.7 * clamp(press.z, 0.0, 1.0));
    float width = 0.006 * run.y * (1.0 - level);
    vec2 bend = (wind.xy * 0.06 + press.xy * 0.08) * level * level;

    vec3 world = root + vec3(bend.x + side * width, tall * level, bend.y);
    height = level;
    gl_Position = viewProj * vec4(world, 1.0);
}
