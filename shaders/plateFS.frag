#version 450 core
#include "Common.glsl"

// The baked colour plate as it is; its alpha tells the live blades how much of the ground they may cover.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D plate;

layout(location = 0) in vec2 plateUV;
layout(location = 0) out vec4 color;

void main() {
    color = texture(plate, plateUV);
}
