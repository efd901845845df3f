#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The wind over the live-blade ground: two octaves of the value noise drifting with the wind, plus the gust.
// x, y: sideways push along ground x and z; z: flutter strength.
FRAGMENT_FRAME_UNIFORMS;
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;

layout(location = 0) in vec2 mapUV;
layout(location = 0) out vec4 breeze;

void main() {
    vec2 drift = u.wind.xy * u.time.x * 0.02;
    vec4 coarse = texture(noise, mapUV * 2.0 - drift);
    vec4 fine = texture(noise, mapUV * 7.0 - drift * 2.3);
    vec2 push = (coarse.rg - 0.5) * 1.4 + (fine.rg - 0.5) * 0.5 + u.gust.xy;
    breeze = vec4(push, coarse.b * (0.5 + u.gust.z), 1.0);
}
