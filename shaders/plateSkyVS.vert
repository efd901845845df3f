#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The rows above the plate grid: a quad from the top of the target down to the grid's first row. Nothing moves on
// the sky's plate, so it carries no ground.
VERTEX_FRAME_UNIFORMS;

layout(location = 0) out vec2 plateUV;
layout(location = 1) out vec4 ground;
layout(location = 2) flat out uint shadowList;
layout(location = 3) flat out int shadowCount;

void main() {
    vec2 corner = quadCorner(gl_VertexID);
    float gridTop = u.counts.w > 0.0 ? u.counts.z / u.counts.w : 0.0;
    plateUV = vec2(corner.x, corner.y * gridTop);
    ground = vec4(0.0, 0.0, -1.0, 0.0);
    shadowList = 0u;
    shadowCount = 0;
    gl_Position = vec4(plateUV.x * 2.0 - 1.0, 1.0 - plateUV.y * 2.0, 0.0, 1.0);
}
