#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// A near blade in its baked colours. Its root sinks into the shade between the blades (liveLook.z is how light the
// roots stay: darker in a meadow, nearly as bright as the tips in snow), and a tip bent by a gust catches a little
// more sun. Blending weighs it by what the plate leaves uncovered (its alpha).
FRAGMENT_FRAME_UNIFORMS;

layout(location = 0) in float along;
layout(location = 1) in vec3 colour;
layout(location = 2) flat in float sunShare;
layout(location = 3) in float glint;
layout(location = 0) out vec4 color;

void main() {
    float under = u.liveLook.w > 0.0 ? clamp(u.liveLook.z, 0.0, 1.0) : 0.72;
    // The sward around a blade takes light from its lower part: the bake gets that darkness from the blades and
    // shadows behind and around each pixel, a live blade from this falloff towards its root.
    float root = mix(under, 1.0, smooth01(along * 2.2));
    vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
    vec3 lit = colour * root * (1.0 + 0.22 * glint * sunShare);
    lit += warm * colour * 0.12 * glint * sunShare;
    color = vec4(lit, 1.0);
}
