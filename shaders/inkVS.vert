#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"

// One round mark per ink vector: (x, y) in the unit square of the glass with y down, its radius in the same units
// and its strength; the pen width in vertex bytes 1 is the smallest radius a mark gets.
layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer InkVertexBlock { vec4 ink[]; };
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer PenVertexBlock { float penWidth; };

layout(location = 0) out vec2 offset;
layout(location = 1) flat out float strength;

void main() {
    vec4 mark = ink[instanceIndex()];
    float radius = max(mark.z, penWidth);
    offset = quadCorner(gl_VertexID) * 2.0 - 1.0;
    strength = mark.w > 0.0 ? clamp(mark.w, 0.0, 1.0) : 1.0;
    vec2 point = mark.xy + offset * vec2(radius * 0.5, radius);
    gl_Position = vec4(point.x * 2.0 - 1.0, 1.0 - point.y * 2.0, 0.0, 1.0);
}
