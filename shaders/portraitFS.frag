#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The dog lit like the sheep: black and white coat in the frame's sprite light from the screen-space sun. Colour
// 0 is the premultiplied colour; colour 1 how far back the pixel lies (0 front, 1 back), which the meadow's depth
// test reads. Fragment bytes 1 are the first fourteen pose vectors; vector 1.z is the light at the dog (1 in full
// sun), vector 2 its shade tint.
FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer CollieFragmentPoseBlock { vec4 dogPose[14]; };

layout(location = 0) in vec3 viewNormal;
layout(location = 1) in float coat;
layout(location = 2) in float nearness;
layout(location = 3) in vec3 viewPoint;
layout(location = 0) out vec4 color;
layout(location = 1) out float position;

void main() {
    vec3 n = normalize(viewNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 sun = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.5, 0.6, 0.5));
    vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0, 0.95, 0.88);
    vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.28, 0.3, 0.36);
    vec3 bounce = u.bounce.w > 0.0 ? u.bounce.rgb : vec3(0.14, 0.13, 0.08);
    float light = dogPose[1].z > 0.0 ? clamp(dogPose[1].z, 0.0, 1.0) : 1.0;
    vec3 tint = dogPose[2].w > 0.0 || dot(dogPose[2].rgb, vec3(1.0)) > 0.0 ? dogPose[2].rgb : vec3(1.0);
    vec3 albedo = mix(vec3(0.035, 0.032, 0.034), vec3(0.88, 0.86, 0.82), smooth01(coat));
    float direct = clamp((dot(n, sun) + 0.25) / 1.25, 0.0, 1.0) * light;
    vec3 lit = albedo * (warm * direct + cool * (0.55 + 0.45 * n.y) * 1.25 + bounce * clamp(0.5 - 0.5 * n.y, 0.0, 1.0));
    // Glossy black fur catches the sky.
    vec3 half_ = normalize(sun + vec3(0.0, 0.0, 1.0));
    lit += warm * 0.06 * pow(max(dot(n, half_), 0.0), 24.0) * (1.0 - coat);
    color = vec4(lit * tint, 1.0);
    position = clamp(nearness * 1.6 - 0.3, 0.0, 1.0);
}
