#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// One row of the plate grid per instance, counted from the grid's first row (counts.z) down to the field's last row
// (counts.w). A row is a strip of W + 2 columns: the field's W texel centres with the two outer edges added. Each
// vertex carries the field's ground point, view depth and sunlight, so that moving light can be laid over the plate.
VERTEX_FRAME_UNIFORMS;
layout(binding = VERTEX_TEXTURE(0)) uniform sampler2D field;

layout(location = 0) out vec2 plateUV;
layout(location = 1) out vec4 ground; // ground x, z (metres), view depth (metres), share of direct sunlight

void main() {
    vec2 fieldSize = vec2(textureSize(field, 0));
    float column = float(gl_VertexID >> 1);
    float row = u.counts.z + float(instanceIndex()) + (float(gl_VertexID & 1) - 0.5);
    float gridTop = u.counts.w > 0.0 ? u.counts.z / u.counts.w : 0.0;
    float x = clamp((column - 0.5) / fieldSize.x, 0.0, 1.0);
    float y = clamp(row / fieldSize.y, gridTop, 1.0);
    plateUV = vec2(x, y);
    ground = textureLod(field, plateUV, 0.0);
    gl_Position = vec4(x * 2.0 - 1.0, 1.0 - y * 2.0, 0.0, 1.0);
}
