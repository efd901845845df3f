#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "CollieShape.glsl"

layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer CollieFragmentBlock { vec4 items[]; } dogBlock;
#define dog dogBlock.items

layout(location = 0) in vec2 portraitUV;
layout(location = 0) out vec4 color;

void main() {
    color = collieColor(portraitUV, dog.length() > 2 ? dog[2] : vec4(0.0));
    if (color.a < 0.004) discard;
    float front = clamp(dog[1].x, 0.0, 1.0);
    float back = clamp(dog[1].y, 0.0, 1.0);
    gl_FragDepth = mix(front, max(front, back), texture(portraitPosition, portraitUV).r);
}
