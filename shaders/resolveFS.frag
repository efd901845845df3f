#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(7)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// The finished plate: the mean of all passes, its remaining lens-sampling grain smoothed away by a blur as wide as
// the gaps between the passes' aperture samples at each pixel's depth, then the final look. Alpha carries how much
// the baked foreground covers the live blades.
layout(std430, binding = FRAGMENT_BUFFER(0)) readonly buffer ResolveBlock {
    vec4 look;    // exposure, saturation, contrast, vignette
    vec4 size;    // W, H, 1 / W, 1 / H
    vec4 eye;     // eye x, eye z, heading x, heading z
    vec4 lens;    // blur per inverse metre (pixels), 1 / focus, 2.4 / sqrt(passes), christmas glow
    vec4 farLens; // far aperture scale
};
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D accum;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D aux;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 plate;

void main() {
    vec2 at = gl_FragCoord.xy * size.zw;
    vec4 centre = texture(accum, at);
    // The aux target's mip levels are made only after the resolve: every read of it is of level 0. An implicit level
    // would reach them at depth edges, where the blur's offsets change from pixel to pixel.
    float depth = max(textureLod(aux, at, 0.0).z, 0.05);
    float inverse = 1.0 / depth - lens.y;
    float coc = lens.x * abs(inverse) * (inverse < 0.0 ? farLens.x : 1.0);
    float radius = clamp(coc * lens.z, 0.0, 6.0);
    vec3 sum = centre.rgb;
    float weight = 1.0;
    if (radius > 0.35) {
        for (int k = 0; k < 8; ++k) {
            float a = float(k) * 2.3999631;
            float r = radius * sqrt((float(k) + 0.5) / 8.0);
            vec2 offset = vec2(cos(a), sin(a)) * r * size.zw;
            vec4 s = texture(accum, at + offset);
            // Sharp things nearer than this pixel do not bleed into it.
            float theirs = max(textureLod(aux, at + offset, 0.0).z, 0.05);
            float w = theirs < depth * 0.85 ? 0.25 : 1.0;
            sum += s.rgb * w;
            weight += w;
        }
    }
    vec3 hdr = sum / weight;
    if (lens.w > 0.0) {
        // Lamps and bright snow glow softly on the snow scene.
        vec3 glow = vec3(0.0);
        for (int k = 0; k < 12; ++k) {
            float a = float(k) * (PI / 6.0);
            glow += max(texture(accum, at + vec2(cos(a), sin(a)) * 9.0 * size.zw).rgb - 1.0, vec3(0.0));
        }
        hdr += glow / 12.0 * lens.w * 20.0;
    }
    // The cover is the share of the passes in which something baked stood before the live blades (a flower head
    // counts three times over, see flowerFS). Where a blurred near blade reaches only some of the passes, the rest of
    // the pixel is the bare ground behind it, since the live blades were left out of the plate: a cover raised above
    // that share would lay this ground over the live blades and darken the rows where they fade in.
    plate = vec4(finalLook(hdr, look, at, size.x * size.w), clamp(centre.a, 0.0, 1.0));
}
