#version 450 core
#include "Common.glsl"

// The whole map in one triangle, for the breeze and press maps.
layout(location = 0) out vec2 mapUV;

void main() {
    mapUV = coverCorner(gl_VertexID);
    gl_Position = coverClip(gl_VertexID);
}
