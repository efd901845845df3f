#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(7)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// The tree picture: the mean of the tree passes with the plate's final look, premultiplied by its coverage so the
// compositor can lay it over the plate.
layout(std430, binding = FRAGMENT_BUFFER(0)) readonly buffer TreeResolveBlock {
    vec4 box;  // x, y, width, height as fractions of the plate
    vec4 look; // exposure, saturation, contrast, vignette
};
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D accum;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 picture;

void main() {
    vec4 mean = texelFetch(accum, ivec2(gl_FragCoord.xy), 0);
    float cover = clamp(mean.a, 0.0, 1.0);
    vec2 plateUV = box.xy + gl_FragCoord.xy / vec2(textureSize(accum, 0)) * box.zw;
    vec3 graded = finalLook(mean.rgb / max(cover, 0.001), look, plateUV, box.z / max(box.w, 0.001));
    picture = vec4(graded * cover, cover);
}
