#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The meadow seen through the glass a sheep has come up to: the scene drawn offscreen, blurred by the glass's
// breath (glass.x, in mip levels), with the handwriting of the ink mask laid over it in the pen's colour (coat).
// While glass.w is set the twelve drops bead the glass; a frame without drops binds the frame uniforms here, which
// hold at least twelve vectors, so the reads stay in bounds whatever the flag.
FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer VisitFragmentBlock { VisitUniforms visit; };
layout(std430, binding = FRAGMENT_BUFFER(2)) readonly buffer DropFragmentBlock { vec4 drops[]; };
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D background;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D inkMask;

layout(location = 0) in vec2 screenUV;
layout(location = 0) out vec4 color;

void main() {
    float haze = clamp(visit.glass.x, 0.0, 6.0);
    vec3 scene = textureLod(background, screenUV, haze).rgb;
    float grain = texture(noise, screenUV * 3.0).r - 0.5;
    scene += grain * 0.01 * haze;

    if (visit.glass.w > 0.5) {
        for (int i = 0; i < 12; ++i) {
            vec4 drop = drops[i];
            float d = length((screenUV - drop.xy) * vec2(u.viewport.x * u.viewport.w, 1.0));
            scene += vec3(0.06) * (1.0 - smooth01(d / max(drop.z, 0.001)));
        }
    }

    float written = texture(inkMask, screenUV).r * clamp(visit.pen.w, 0.0, 1.0);
    color = vec4(mix(scene, visit.coat.rgb, written), 1.0);
}
