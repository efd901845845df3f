#version 450 core
#include "Common.glsl"

// One triangle over the whole hill light map.
layout(location = 0) out vec2 uv;

void main() {
    uv = coverCorner(gl_VertexID);
    gl_Position = coverClip(gl_VertexID);
}
