#version 450 core
#include "Common.glsl"

layout(location = 0) out vec2 screenUV;

void main() {
    screenUV = coverCorner(gl_VertexID);
    gl_Position = coverClip(gl_VertexID);
}
