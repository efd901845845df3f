#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"

// One stroke segment per ink vector, (from x, from y, to x, to y) in glass units with y down, drawn as a capsule of
// the pen's radius (vertex bytes 1, glass units) into the mask. The mask covers the glass from (-0.55, -0.4) over
// 1.1 by 0.55 units, a little more than a note's square, so that the pen's edge is never cut off; the visit pass
// reads it with the same rectangle.
layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer InkVertexBlock { vec4 ink[]; };
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer PenVertexBlock { float penRadius; };

layout(location = 0) out vec2 local;
layout(location = 1) flat out float span;
layout(location = 2) flat out float radius;

const vec2 maskCorner = vec2(-0.55, -0.4);
const vec2 maskSize = vec2(1.1, 0.55);

void main() {
    vec4 segment = ink[instanceIndex()];
    vec2 d = segment.zw - segment.xy;
    float l = length(d);
    vec2 along = l > 1e-6 ? d / l : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    float r = max(penRadius, 0.002);
    vec2 c = quadCorner(gl_VertexID);
    local = vec2(mix(-r, l + r, c.x), mix(-r, r, c.y));
    span = l;
    radius = r;
    vec2 g = segment.xy + along * local.x + across * local.y;
    vec2 m = (g - maskCorner) / maskSize;
    gl_Position = vec4(m.x * 2.0 - 1.0, 1.0 - m.y * 2.0, 0.0, 1.0);
}
