// What of a sheep's shape is the same for every one of its pixels: its heading, how high its body rides, and where
// its wool puffs, tail and legs stand in view space. The vertex stage works it out once per vertex and hands it on
// flat, so that the fragment stage does not redo the puffs' hashes and the legs' swings per pixel; the fragment
// stage calls sheepBody itself for the few values it needs besides (the same code, so the same values).
// Stages that include this include Common.glsl, Records.glsl and SheepFrame.glsl first.

float sheepHash(float n) {
    return fract(sin(n * 12.9898 + 4.1414) * 43758.5453);
}

struct SheepBody {
    float c;        // heading, unit
    float s;
    bool bedded;
    float walkPhase;
    float walk;
    float lift;
    float breath;
    float swayTop;
    float sunk;
    float bodyLift;
};

SheepBody sheepBody(SheepInstance sheep) {
    SheepBody b;
    float c = sheep.pose.x;
    float s = sheep.pose.y;
    float len = length(vec2(c, s));
    if (len < 1e-4) {
        c = 1.0;
        s = 0.0;
    } else {
        c /= len;
        s /= len;
    }
    b.c = c;
    b.s = s;
    // A sheep put to bed (lamp: bed slot + 1, a stir of the head, breathing in and out) lies down in its straw.
    b.bedded = sheep.lamp.x > 0.5;
    b.walkPhase = sheep.pose.w;
    b.walk = clamp(sheep.tint.w, 0.0, 1.5);
    b.lift = max(sheep.extra.w, 0.0);
    // A walk bobs the body and swings the legs in pairs; breathing swells the wool.
    float bob = b.walk * 0.012 * abs(sin(b.walkPhase));
    b.breath = sheep.fleece.x > 0.0 ? sheep.fleece.y * 0.018 : 0.0;
    if (b.bedded) b.breath += 0.016 * (sheep.lamp.z - 0.6 * sheep.lamp.w);
    b.swayTop = sheep.fleece.x > 0.0 ? sheep.fleece.z * 0.025 : 0.0;
    // A negative lift is a sheep settled into deep snow (the snow scene's, 8 cm when settled): it lies down in its
    // hollow, the body lowered and the legs folded away under it.
    b.sunk = smooth01(-sheep.extra.w / 0.08);
    b.bodyLift = b.lift + bob - (b.bedded ? 0.2 : 0.0) - 0.2 * b.sunk;
    return b;
}

// Wool puffs (view-space centre, radius), the tail's tuft (centre), and the legs: hip, and hoof with its raise.
struct SheepPose {
    vec4 puffs[12];
    vec4 tail;
    vec4 hips[4];
    vec4 hooves[4];
};

SheepPose sheepPose(SheepInstance sheep) {
    SheepBody b = sheepBody(sheep);
    float seed = sheep.state.w;
    SheepPose pose;
    // Wool puffs: along, up, side, radius. A few vary with the seed, so that no two sheep are quite alike.
    const vec4 puffs[12] = vec4[12](vec4(0.00, 0.44, 0.00, 0.29), vec4(0.21, 0.46, 0.02, 0.25),
                                    vec4(-0.22, 0.45, -0.02, 0.25), vec4(0.06, 0.60, 0.03, 0.19),
                                    vec4(-0.16, 0.59, 0.00, 0.18), vec4(0.23, 0.58, -0.03, 0.16),
                                    vec4(0.02, 0.42, 0.14, 0.23), vec4(-0.03, 0.42, -0.14, 0.23),
                                    vec4(0.13, 0.30, 0.00, 0.19), vec4(-0.15, 0.30, 0.00, 0.19),
                                    vec4(-0.36, 0.45, 0.00, 0.16), vec4(0.33, 0.40, 0.00, 0.16));
    for (int i = 0; i < 12; ++i) {
        vec4 puff = puffs[i];
        float jitter = sheepHash(seed * 17.0 + float(i)) - 0.5;
        float r = puff.w * (1.0 + 0.12 * jitter) + b.breath;
        vec3 local = puff.xyz + vec3(0.0, 0.0, 0.0);
        local.x += 0.02 * jitter;
        if (local.y > 0.55) local.x += b.swayTop;
        pose.puffs[i] = vec4(sheepToView(local, b.c, b.s, b.bodyLift), r);
    }
    pose.tail = vec4(sheepToView(vec3(-0.47, 0.50, 0.0), b.c, b.s, b.bodyLift), 0.075);
    // Legs: front left with back right, then the other pair.
    const vec2 legs[4] = vec2[4](vec2(0.20, 0.13), vec2(0.20, -0.13), vec2(-0.20, 0.13), vec2(-0.20, -0.13));
    for (int i = 0; i < 4; ++i) {
        float phase = b.walkPhase + ((i == 0 || i == 3) ? 0.0 : 3.14159);
        float swing = b.walk * 0.09 * sin(phase);
        float raise = b.walk * 0.035 * max(cos(phase), 0.0);
        pose.hips[i] = vec4(sheepToView(vec3(legs[i].x, 0.30, legs[i].y), b.c, b.s, b.bodyLift), 0.0);
        pose.hooves[i] = vec4(sheepToView(vec3(legs[i].x + swing, raise, legs[i].y), b.c, b.s, b.lift + raise * 0.0),
                              raise);
    }
    return pose;
}

// The pose as the vertex stage hands it on (after metres at 0 and the sheep's index at 1).
#define SHEEP_POSE_VARYINGS(direction)                                                                                 \
    layout(location = 2) flat direction vec4 sheepPuffs[12];                                                           \
    layout(location = 14) flat direction vec4 sheepTail;                                                               \
    layout(location = 15) flat direction vec4 sheepHips[4];                                                            \
    layout(location = 19) flat direction vec4 sheepHooves[4]
