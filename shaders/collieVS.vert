#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The sheepdog's quad: the first pose vector holds its feet in pixels and its pixels per metre, like a sheep's, and
// the quad covers the window its portrait frames (2 m wide, from 0.1 m below the feet to 1.4 m above).
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer CollieVertexBlock { vec4 items[6]; } dogBlock;
#define dog dogBlock.items

layout(location = 0) out vec2 portraitUV;

void main() {
    vec4 place = dog[0];
    vec2 corner = quadCorner(gl_VertexID);
    portraitUV = corner;
    vec2 metres = vec2(mix(-1.0, 1.0, corner.x), mix(1.4, -0.1, corner.y));
    vec2 pixel = place.xy + vec2(metres.x, -metres.y) * max(place.z, 0.0);
    gl_Position = pixelToClip(pixel, u.viewport);
    gl_Position.z = clamp(dog[1].x, 0.0, 1.0);
}
