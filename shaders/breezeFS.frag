#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The wind over the live-blade ground: two octaves of the value noise drifting with the wind. The gust lanes are
// phases (fractions that grow with time and wrap), so they scroll the noise, which tiles, rather than push the
// blades: added as a push they would lean every blade one way and snap it back each time they wrap.
// x, y: sideways push along ground x and z; z: flutter strength.
FRAGMENT_FRAME_UNIFORMS;
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;

layout(location = 0) in vec2 mapUV;
layout(location = 0) out vec4 breeze;

void main() {
    vec4 coarse = texture(noise, mapUV * 2.0 - u.gust.xy);
    vec4 fine = texture(noise, mapUV * 7.0 - u.gust.zw);
    vec2 push = (coarse.rg - 0.5) * 1.4 + (fine.rg - 0.5) * 0.5;
    breeze = vec4(push, coarse.b * (0.5 + fine.b), 1.0);
}
