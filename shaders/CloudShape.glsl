// The coverage of one cloud at a pixel: the soft union of its run of puffs. Stages that include this bind the
// puffs at fragment buffer 2 and the noise at fragment texture 0, and declare the frame uniforms first.
layout(std430, binding = FRAGMENT_BUFFER(2)) readonly buffer PuffBlock { Puff puffs[]; };
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;

// A cloud is drawn from at most this many puffs; a run past the end of the uploaded puffs stops there too.
const int maxPuffsPerCloud = 96;

float cloudCoverage(CloudInstance cloud, vec2 pixel, float clock) {
    int first = max(int(cloud.shape.x), 0);
    int count = min(int(cloud.shape.y + cloud.shape.z), maxPuffsPerCloud);
    int end = min(first + max(count, 0), puffs.length());
    float soft = max(cloud.look.x, 1.0);
    float wobble = texture(noise, pixel / 512.0 + vec2(clock, 0.0)).r - 0.5;
    float coverage = 0.0;
    for (int i = first; i < end; ++i) {
        vec4 puff = puffs[i].a;
        float edge = length(pixel - puff.xy) - puff.z + wobble * soft;
        coverage = max(coverage, 1.0 - smooth01(edge / soft + 0.5));
    }
    return coverage;
}

vec3 cloudLight(CloudInstance cloud, vec2 pixel) {
    float below = clamp((pixel.y - cloud.origin.y) / max(cloud.look.w, 1.0), -1.0, 1.0);
    vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
    vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.78, 0.8, 0.88);
    return mix(warm, cool, 0.5 + 0.5 * below);
}
