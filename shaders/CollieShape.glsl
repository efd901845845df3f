// The dog as its offscreen portrait rendered it: colour at fragment texture 1, a position lane at texture 2.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D portraitColor;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D portraitPosition;

vec4 collieColor(vec2 uv, vec4 tint) {
    vec4 portrait = texture(portraitColor, uv);
    vec3 shade = tint.w > 0.0 ? tint.rgb : vec3(1.0);
    return vec4(portrait.rgb * shade, portrait.a);
}
