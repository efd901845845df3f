// One cloud at a pixel: the soft union of its run of puffs, frayed by drifting noise, flattened at its base and lit
// as a heap of rounded billows by the theme's light from the screen-space sun. Stages that include this bind the
// puffs at fragment buffer 2 and the noise at fragment texture 0, and declare the frame uniforms first.
//
// The record lanes read here (the scene's frame building fills them):
//   rect    the screen box, pixels
//   shape   first puff, the cloud's own puffs, extra puffs (necks and hanging pieces), base line y (pixels)
//   look    softness (pixels), opacity, seed, base radius R0 (pixels)
//   anim    raggedness, 1 for a cloud with a flat base, glow, fray (pixels)
//   origin  reference point x, y (pixels), reach above it (pixels), 1 for vapour
// A puff is (x, y, radius) in pixels with its depth (or a tag) in w.
layout(std430, binding = FRAGMENT_BUFFER(2)) readonly buffer PuffBlock { Puff puffs[]; };
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;

// A cloud is drawn from at most this many puffs; a run past the end of the uploaded puffs stops there too.
const int maxPuffsPerCloud = 96;

// The cloud clock runs in a loop (it wraps every 5 units); the noise is read along a circle so that the wrap does
// not show.
vec2 cloudDrift(float clock, float seed) {
    float a = clock * (6.2831853 / 5.0) + seed * 6.2831853;
    return vec2(cos(a), sin(a)) * 0.55;
}

struct CloudSurface {
    float cover; // 0 to 1, before the cloud's opacity
    vec3 n;      // billow normal: x right, y up, z towards the viewer
    float depth; // 0 at the outline, 1 well inside
    float height; // 0 at the top of the cloud, 1 at its base
};

CloudSurface cloudSurface(CloudInstance cloud, vec2 pixel, float clock) {
    CloudSurface surface;
    int first = max(int(cloud.shape.x), 0);
    int count = min(int(cloud.shape.y + cloud.shape.z), maxPuffsPerCloud);
    int end = min(first + max(count, 0), puffs.length());
    float r0 = max(cloud.look.w, 1.0);
    float soft = max(cloud.look.x * 0.62, 0.8);
    float seed = cloud.look.z;
    vec2 drift = cloudDrift(clock, seed);

    // Soft union of the puffs, and the surface of the nearest billow with its neighbours blended in.
    float k = 0.28 * r0;
    float sd = 1.0e6;
    float best = -1.0e6;
    for (int i = first; i < end; ++i) {
        vec4 puff = puffs[i].a;
        float r = max(puff.z, 0.5);
        float e = length(pixel - puff.xy) - r;
        float h = clamp(0.5 + 0.5 * (sd - e) / k, 0.0, 1.0);
        sd = mix(sd, e, h) - k * h * (1.0 - h);
        vec2 local = (pixel - puff.xy) / r;
        float lift = sqrt(max(1.0 - dot(local, local), 0.0));
        best = max(best, (lift + 0.25 * clamp(puff.w, -1.0, 1.0)) * r);
    }
    vec3 normal = vec3(0.0);
    float weight = 0.0;
    for (int i = first; i < end; ++i) {
        vec4 puff = puffs[i].a;
        float r = max(puff.z, 0.5);
        vec2 local = (pixel - puff.xy) / r;
        float inside = dot(local, local);
        if (inside > 1.6) continue;
        float lift = sqrt(max(1.0 - inside, 0.0));
        float z = (lift + 0.25 * clamp(puff.w, -1.0, 1.0)) * r;
        // Weights fade out past a puff's edge, so that no circle shows where a puff stops counting.
        // A wide blend between neighbours, so that a puff in front of another shows no ring where their
        // surfaces meet.
        float w = exp(max((z - best) / (0.38 * r0), -30.0)) * (1.0 - smooth01((inside - 0.6) / 1.0));
        normal += vec3(local.x, -local.y, max(lift, 0.05)) * w;
        weight += w;
    }
    if (end <= first) sd = length(pixel - cloud.origin.xy) - r0;

    // Fraying: two octaves of noise drifting with the clock eat into the outline.
    // One tile of the noise spans four base radii, so that its broadest octave gives billows and its finer ones only
    // texture them; the mip chain keeps the finest from glittering.
    // The mip level is worked out rather than taken from the screen derivatives, which differ along the seam of
    // the quad's two triangles and would stitch a dotted line across the cloud.
    vec2 uv = pixel / (r0 * 4.0) + seed * vec2(3.1, 1.7);
    float lod = max(log2(float(textureSize(noise, 0).x) / (r0 * 4.0)), 0.0);
    float coarse = textureLod(noise, uv + drift, lod).r;
    float fine = textureLod(noise, uv * 2.0 + drift * 1.9 + 0.37, lod + 1.0).g;
    float ragged = clamp(cloud.anim.x, 0.0, 1.0);
    float fray = max(cloud.anim.w, 0.0);
    float eaten = ((coarse - 0.5) * 1.4 + (fine - 0.5) * 0.45) * fray;
    sd += eaten * (0.6 + ragged);

    // A cloud ends on a flat, softly lit base. The base is frayed like the rest of the outline and meets the
    // puffs in a rounded fillet, so that it reads as the level underside of a cloud and not as a ruled line.
    bool vapour = cloud.origin.w > 0.5;
    float base = cloud.shape.w + 0.16 * r0;
    if (!vapour && cloud.anim.y > 0.5) {
        float cut = (pixel.y - base) * 1.15 - soft * 0.3 + eaten * 0.8;
        float fillet = 0.22 * r0;
        float hb = clamp(0.5 + 0.5 * (cut - sd) / fillet, 0.0, 1.0);
        sd = mix(sd, cut, hb) + fillet * hb * (1.0 - hb);
    }

    surface.cover = 1.0 - smooth01(sd / soft + 0.5);
    surface.depth = smooth01(-sd / (0.55 * r0));
    vec3 n = weight > 0.0 ? normal / weight : vec3(0.0, 0.0, 1.0);
    float top = cloud.origin.y - max(cloud.origin.z, 1.0);
    float bottom = vapour ? cloud.origin.y + r0 : base;
    surface.height = clamp((pixel.y - top) / max(bottom - top, 1.0), 0.0, 1.0);
    // A cloud is lit as one heap before it is lit as billows: its crown faces the sky, its flanks turn away and its
    // belly faces the ground. Without this the puffs, each shaded as its own ball, stand side by side as a row of
    // beads, striped where one meets the next.
    float middle = 0.5 * (cloud.rect.x + cloud.rect.z);
    float halfWidth = max(0.5 * (cloud.rect.z - cloud.rect.x), r0);
    vec3 heap = normalize(vec3((pixel.x - middle) / halfWidth * 0.8, 1.1 - 2.0 * surface.height, 0.75));
    // Under the moon alone the billows' own relief is lost in the dark, and only the heap's form is left to read.
    float moonlit = u.sunRay.w > 1.5 && u.sunRay.w < 2.5 ? 1.0 : 0.0;
    n = normalize(mix(normalize(n), heap, mix(0.55, 0.78, moonlit)));
    // Billows within billows: the noise tilts the surface a little.
    vec2 tilt = textureLod(noise, uv * 1.5 - drift, lod + 0.6).ba;
    n.xy += (tilt - 0.5) * 0.22;
    surface.n = normalize(n);
    return surface;
}

// Premultiplied colour and coverage of the cloud at full opacity (the caller applies the cloud's own).
vec4 cloudColor(CloudInstance cloud, vec2 pixel, float clock) {
    CloudSurface surface = cloudSurface(cloud, pixel, clock);
    if (surface.cover <= 0.0) return vec4(0.0);
    vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0, 0.96, 0.9);
    vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.3, 0.33, 0.42);
    vec3 sun = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.4, 0.7, 0.5));
    vec3 n = surface.n;

    // At dusk (light mode 1) the sun is low behind the clouds: their bodies sink into the cool of the sky and the
    // low light catches their edges and their undersides.
    float dusk = u.sunRay.w > 0.5 && u.sunRay.w < 1.5 ? 1.0 : 0.0;
    // On Christmas Eve (light mode 2) only the moon lights them: a dim, cool light and a dark sky around.
    float night = u.sunRay.w > 1.5 && u.sunRay.w < 2.5 ? 1.0 : 0.0;

    // Sun on the billows, wrapped softly round them; the sky's light from above; the base in its own shade.
    float direct = clamp((dot(n, sun) + 0.45) / 1.45, 0.0, 1.0);
    direct *= mix(1.0, 0.55, smooth01((surface.height - 0.45) * 1.8) * (1.0 - dusk));
    direct *= mix(1.0, 0.42, night);
    float skyScale = min(mix(mix(2.5, 1.75, dusk), 1.15, night),
                         0.62 / max(dot(cool, vec3(0.2126, 0.7152, 0.0722)), 0.01));
    vec3 sky = cool * skyScale + vec3(0.04, 0.05, 0.08) * (1.0 - 0.75 * night);
    vec3 ambient = sky * (0.62 + 0.38 * n.y) * mix(1.06, 0.72, surface.height);
    vec3 colour = warm * direct * 0.92 + ambient;
    // With the sun behind the clouds their thin edges shine.
    float behind = clamp(0.25 - sun.z, 0.0, 1.0);
    // The rim belongs to the billows' tops and sides; the flat base is in the cloud's own shade and takes none.
    float rim = (1.0 - surface.depth) * (1.0 - smooth01((surface.height - 0.55) * 2.5));
    colour += warm * rim * behind * mix(0.9, 1.3, dusk) * (1.0 - 0.6 * night);
    colour += warm * dusk * 0.6 * smooth01((surface.height - 0.35) * 1.6) * clamp(0.6 - n.y, 0.0, 1.0);
    // A glowing cloud (at dusk, over the bedroom) keeps some warmth in its shade.
    colour += warm * clamp(cloud.anim.z, 0.0, 2.0) * 0.22 * (1.0 - 0.5 * surface.height);
    // Vapour is thinner than cloud.
    float opacity = cloud.origin.w > 0.5 ? 0.82 : 1.0;
    float alpha = surface.cover * opacity;
    return vec4(colour * alpha, alpha);
}

// The two halves of cloudColor for stages that apply coverage and light apart; cloudLight repeats the surface of
// the last cloudCoverage call.
float cloudLastClock = 0.0;

float cloudCoverage(CloudInstance cloud, vec2 pixel, float clock) {
    cloudLastClock = clock;
    return cloudColor(cloud, pixel, clock).a;
}

vec3 cloudLight(CloudInstance cloud, vec2 pixel) {
    vec4 c = cloudColor(cloud, pixel, cloudLastClock);
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}
