// A sheep, drawn as a little scene of its own: a body of wool puffs (it was a piece of cloud once), a dark face with
// a woolly cap, ears, eyes, legs, a tail, and what it wears. The parts are spheres and capsules placed in the
// sheep's own frame, turned to its heading and seen from a little above; each pixel keeps the two nearest parts
// that cover it, so the edges inside the sheep are as soft as its outline. Lit by the theme's sprite light from the
// screen-space sun, with the sky from above and the meadow's bounce from below.
//
// Stages that include this bind the noise at fragment texture 0 and the fleece curls at fragment texture 3, and
// declare the frame uniforms first. `metres` is the pixel's place around the sheep's feet, x across the screen,
// y up, in metres at the sheep's distance.
//
// The instance lanes read here (filled by the scene's frame building):
//   place    feet x, y (pixels), pixels per metre, depth-of-field blur (pixels)
//   pose     cos and sin of the heading (x across the screen, y towards the viewer), graze (head down), walk phase
//   state    cloudiness (a sheep still half cloud), presence, height squash, seed
//   extra    ground cover at the hooves (0.115 grass hides them partly; 0.066 snow or a clear ground leaves them
//            whole), ground-shadow strength, head turn (-1..1), lift off the ground
//   tint     wool tint rgb (shade and dye included), walk amplitude
//   depth    depth values at the front and the back (multisampled path), roll (radians), slide (metres)
//   snow     snow dusting, eyes closed, a look of its own (the face of a sheep someone owns), skip phase
//   deco     scarf (on > 0; a bedded sheep's blanket scarf < 0), flower index (1..8), flower open, swing
//   deco2    tilt, lag of the worn items, walk turn, walk climb
//   fleece   rest, breath, wind sway, sway; brush: contact point (metres), pull
//   scarfDye custom scarf colour with w = 1, else the gold scarf
#include "SheepFrame.glsl"
#include "SheepPose.glsl"
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(3)) uniform sampler2D locks;

const int partWool = 0;
const int partFace = 1;
const int partLeg = 2;
const int partEar = 3;
const int partScarf = 4;
const int partFlower = 5;
const int partHorn = 6;

struct SheepLayer {
    float z;    // towards the viewer, metres
    float cover;
    vec3 n;     // view-space normal: x right, y up, z towards the viewer
    vec3 at;    // view-space point
    int part;
    float shade; // where on the part: along a capsule, out from a disc's centre
    float edge;  // metres inside the part's outline
};


vec3 dirToView(vec3 local, float c, float s) {
    float x = local.x * c - local.z * s;
    float z = local.x * s + local.z * c;
    return vec3(x, local.y * cos(sheepTilt) - z * sin(sheepTilt), local.y * sin(sheepTilt) + z * cos(sheepTilt));
}

void keepLayer(inout SheepLayer near, inout SheepLayer next, inout float clear, SheepLayer layer) {
    if (layer.cover <= 0.0) return;
    clear *= 1.0 - layer.cover;
    if (layer.z > near.z) {
        next = near;
        near = layer;
    } else if (layer.z > next.z) {
        next = layer;
    }
}

SheepLayer noLayer() {
    SheepLayer l;
    l.z = -1.0e6;
    l.cover = 0.0;
    l.n = vec3(0.0, 0.0, 1.0);
    l.at = vec3(0.0);
    l.part = -1;
    l.shade = 1.0;
    l.edge = 0.0;
    return l;
}

// A sphere of view-space centre c and radius r at the pixel p.
SheepLayer sphereLayer(vec2 p, vec3 c, float r, float aa, int part) {
    SheepLayer l = noLayer();
    vec2 d = p - c.xy;
    float dd = length(d);
    l.cover = clamp((r - dd) / aa + 0.5, 0.0, 1.0);
    if (l.cover <= 0.0) return l;
    float inside = min(dd, r * 0.999);
    float nz = sqrt(r * r - inside * inside);
    l.n = vec3(d / max(dd, 1e-6) * inside, nz) / r;
    l.z = c.z + nz;
    l.at = vec3(p, l.z);
    l.part = part;
    l.edge = r - dd;
    return l;
}

// A capsule between view-space points a and b of radius r.
SheepLayer capsuleLayer(vec2 p, vec3 a, vec3 b, float r, float aa, int part) {
    SheepLayer l = noLayer();
    vec2 ab = b.xy - a.xy;
    float t = clamp(dot(p - a.xy, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0);
    vec2 closest = a.xy + ab * t;
    vec2 d = p - closest;
    float dd = length(d);
    l.cover = clamp((r - dd) / aa + 0.5, 0.0, 1.0);
    if (l.cover <= 0.0) return l;
    float inside = min(dd, r * 0.999);
    float nz = sqrt(r * r - inside * inside);
    l.n = vec3(d / max(dd, 1e-6) * inside, nz) / r;
    l.z = mix(a.z, b.z, t) + nz;
    l.at = vec3(p, l.z);
    l.part = part;
    l.shade = t; // 0 at a, 1 at b
    l.edge = r - dd;
    return l;
}

// A flat ellipse facing the viewer, half axes along `axis` and across it.
SheepLayer discLayer(vec2 p, vec3 c, vec2 axis, float along, float across, float aa, int part) {
    SheepLayer l = noLayer();
    vec2 d = p - c.xy;
    vec2 q = vec2(dot(d, axis), dot(d, vec2(-axis.y, axis.x)));
    float k = length(q / vec2(along, across));
    float edge = (1.0 - k) * min(along, across);
    l.cover = clamp(edge / aa + 0.5, 0.0, 1.0);
    if (l.cover <= 0.0) return l;
    float bulge = sqrt(max(1.0 - k * k, 0.0));
    l.n = normalize(vec3(d / max(along, across) * 0.8, bulge + 0.2));
    l.z = c.z + bulge * across * 0.5;
    l.at = vec3(p, l.z);
    l.part = part;
    l.shade = k;
    l.edge = edge;
    return l;
}

// The mip level for a texture of `texels` across that is read `perMetre` times a metre on a sheep drawn at `ppm`
// pixels a metre. The sheep's parts are shaded in branches, where screen derivatives are undefined.
float sheepLod(float texels, float perMetre, float ppm) {
    return max(log2(texels * perMetre / max(ppm, 1.0)), 0.0);
}

vec3 flowerColour(int index) {
    // The eight flowers of the looks, in their order: blue star, pink blossom, lily of the valley, orange daisy,
    // mint sprig, red tulip, chamomile, four-leaf clover.
    const vec3 colours[8] = vec3[8](vec3(0.16, 0.34, 0.98), vec3(0.98, 0.30, 0.46), vec3(0.56, 0.40, 0.96),
                                    vec3(1.00, 0.46, 0.05), vec3(0.22, 0.76, 0.42), vec3(0.90, 0.12, 0.12),
                                    vec3(1.00, 0.94, 0.76), vec3(0.09, 0.50, 0.12));
    return colours[clamp(index - 1, 0, 7)];
}

// The light of a surface: sun with a soft wrap (wool lets light round its edge), sky from above, meadow from below.
vec3 sheepLight(vec3 n, vec3 sun, float wrap, float occlusion) {
    vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0, 0.95, 0.88);
    vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.28, 0.3, 0.36);
    vec3 bounce = u.bounce.w > 0.0 ? u.bounce.rgb : vec3(0.14, 0.13, 0.08);
    // At dusk (light mode 1) the low sun stands behind the meadow and to one side, and lights only a sliver of the
    // sheep's near face; the key is taken as the light that the evening haze scatters round towards the viewer, so
    // that the sunward flank and crown glow warm while the far flank sinks into the cool of the sky.
    float dusk = u.sunRay.w > 0.5 && u.sunRay.w < 1.5 ? 1.0 : 0.0;
    vec3 key = normalize(mix(sun, vec3(sun.x, sun.y + 0.2, max(sun.z, 0.3)), dusk));
    float direct = clamp((dot(n, key) + wrap) / (1.0 + wrap), 0.0, 1.0);
    direct = mix(direct, pow(direct, 1.4), dusk);
    float skyward = 0.55 + 0.45 * n.y;
    float groundward = clamp(0.5 - 0.5 * n.y, 0.0, 1.0);
    // A bright sky (a clear day) lights the shade less in proportion, so that wool in the sun is not burnt out.
    float skyScale = clamp(0.3 / max(dot(cool, vec3(0.2126, 0.7152, 0.0722)), 0.01), 0.45, mix(1.25, 0.7, dusk));
    return warm * direct + (cool * skyward * skyScale + bounce * groundward) * occlusion;
}

// What lies under the sheep, premultiplied: its soft shadow on the ground, cast a little away from the sun, or the
// straw of its bed.
vec4 sheepGround(SheepInstance sheep, vec2 p, float c, vec3 sunView, float lift, bool bedded, float seed) {
    vec2 g = p - vec2(-sunView.x * 0.12, 0.0);
    float spread = 0.55 * (abs(c) * 0.9 + 0.35);
    if (bedded) {
        float nest = 1.0 - smooth01((length(g / vec2(spread * 1.05, 0.16)) - 0.85) / 0.2);
        float straw = textureLod(noise, p * vec2(9.0, 22.0) + seed,
                                 sheepLod(float(textureSize(noise, 0).x), 22.0, sheep.place.z)).r;
        vec3 colour = vec3(0.78, 0.39, 0.1) * (0.6 + 0.6 * straw);
        return vec4(colour * nest, nest);
    }
    float fall = 1.0 - smooth01(length(g / vec2(spread, 0.11)) - 0.3);
    float shadow = clamp(sheep.extra.y, 0.0, 1.0) * fall * 0.85 / (1.0 + 3.0 * lift);
    if (u.sunScreen.w > 1.5) {
        // Snow is the brightest thing in its picture and fills a black shadow with the sky's blue: there the shadow
        // is wider, stronger and tinted by the sky, with a dark core where the hooves press in.
        vec2 thrown = p - vec2(-sunView.x * 0.2, -0.05);
        float wide = 1.0 - smooth01(length(thrown / vec2(spread * snowShadowWidth, snowShadowHeight)) - 0.2);
        float core = 1.0 - smooth01((length(p / vec2(spread * 0.62, 0.05)) - 0.25) * 1.4);
        float strength = clamp(sheep.extra.y * 2.2 + 0.25, 0.0, 1.0) / (1.0 + 3.0 * lift);
        shadow = clamp(max(wide * 0.8, core * 0.92) * strength, 0.0, 0.92);
        vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.28, 0.3, 0.36);
        return vec4(cool * 0.35 * shadow, shadow);
    }
    return vec4(0.0, 0.0, 0.0, shadow);
}

vec4 sheepColor(SheepInstance sheep, SheepPose pose, vec2 metres) {
    float presence = clamp(sheep.state.y, 0.0, 1.0);
    if (presence <= 0.0) return vec4(0.0);
    float ppm = max(sheep.place.z, 1.0);
    float aa = max(1.0, min(sheep.place.w, 24.0) * 0.7) / ppm;
    float squash = sheep.state.z > 0.0 ? sheep.state.z : 1.0;
    float seed = sheep.state.w;
    float cloudy = clamp(sheep.state.x, 0.0, 1.0);
    SheepBody body = sheepBody(sheep);
    float c = body.c;
    float s = body.s;
    bool bedded = body.bedded;
    float graze = clamp(sheep.pose.z, 0.0, 1.0);
    if (bedded) graze = clamp(graze - 0.35 * sheep.lamp.y, 0.0, 1.0);
    float walkPhase = body.walkPhase;
    float walk = body.walk;
    float lift = body.lift;
    float turn = clamp(sheep.extra.z, -1.0, 1.0);
    float asleep = clamp(sheep.snow.y, 0.0, 1.0);
    float owned = clamp(sheep.snow.z, 0.0, 1.0);

    // The pixel in the sheep's upright frame: undo the play roll and slide, and the squash of its height.
    vec2 p = metres;
    float roll = sheep.depth.z;
    p.x -= sheep.depth.w;
    vec2 pivot = vec2(0.0, 0.42 + lift);
    p = pivot + mat2(cos(roll), -sin(roll), sin(roll), cos(roll)) * (p - pivot);
    p.y /= squash;

    vec3 sunView = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.5, 0.6, 0.5));

    SheepLayer near = noLayer();
    SheepLayer next = noLayer();
    float clear = 1.0;

    float sunk = body.sunk;
    float bodyLift = body.bodyLift;

    vec3 bodyView = sheepToView(vec3(0.0, 0.45, 0.0), c, s, bodyLift);
    // Wool puffs, placed once per sheep (sheepPose).
    for (int i = 0; i < 12; ++i)
        keepLayer(near, next, clear, sphereLayer(p, pose.puffs[i].xyz, pose.puffs[i].w, aa, partWool));
    // The tail, a small tuft at the rump.
    keepLayer(near, next, clear, sphereLayer(p, pose.tail.xyz, pose.tail.w, aa, partWool));

    // Legs: front left with back right, then the other pair. A cloud-born sheep grows its legs last.
    float legAlpha = bedded ? 0.0 : (1.0 - smooth01(cloudy * 1.6)) * (1.0 - sunk);
    if (legAlpha > 0.0) {
        for (int i = 0; i < 4; ++i) {
            float raise = pose.hooves[i].w;
            SheepLayer leg = capsuleLayer(p, pose.hips[i].xyz, pose.hooves[i].xyz, 0.042, aa, partLeg);
            leg.cover *= legAlpha;
            // Hooves stand in the grass: the lowest centimetres of a leg thin out into blades. Snow and the
            // studio's clear ground (0.066) leave them whole.
            float grass = max(sheep.extra.x - 0.066, 0.0) * 2.2;
            if (grass > 0.0 && leg.cover > 0.0) {
                float above = (1.0 - leg.shade) * (0.30 - raise) + raise + lift;
                float blades = textureLod(noise, vec2(p.x * 5.0 + float(i) * 0.3, 0.3 + seed),
                                          sheepLod(float(textureSize(noise, 0).x), 5.0, ppm)).r;
                float reach = grass * (0.35 + 1.1 * blades);
                leg.cover *= smooth01((above - reach * 0.6) / max(reach * 0.5, aa));
            }
            keepLayer(near, next, clear, leg);
        }
    }

    // The head turns with the look and dips to graze; the face, its muzzle, the woolly cap, the ears.
    float headAngle = turn * 0.55;
    float hc = cos(headAngle), hs = sin(headAngle);
    vec3 forward = vec3(hc, 0.0, hs);          // sheep-local
    vec3 side = vec3(-hs, 0.0, hc);
    vec3 neck = vec3(0.34, 0.52, 0.0);
    vec3 headAt = mix(vec3(0.47, 0.60, 0.0), vec3(0.55, 0.19, 0.0), graze);
    headAt = neck + (headAt - neck) * vec3(1.0, 1.0, 1.0) + side * 0.0;
    headAt.z += hs * 0.10;
    float headR = mix(0.125, 0.14, owned);
    vec3 headUp = normalize(mix(vec3(0.0, 1.0, 0.0), vec3(0.45, 0.6, 0.0), graze));
    vec3 muzzleAt = headAt + forward * 0.095 - headUp * 0.045;
    vec3 capAt = headAt + headUp * 0.085 - forward * 0.035;
    float faceAlpha = 1.0 - smooth01(cloudy * 1.4);

    // A woolly neck joins the head to the body, whatever the head does.
    vec3 neckTop = mix(neck, headAt, 0.62) - forward * 0.03;
    keepLayer(near, next, clear,
              capsuleLayer(p, sheepToView(neck, c, s, bodyLift), sheepToView(neckTop, c, s, bodyLift), 0.12, aa,
                           partWool));
    vec3 headView = sheepToView(headAt, c, s, bodyLift);
    SheepLayer skull = sphereLayer(p, headView, headR, aa, partFace);
    skull.cover *= faceAlpha;
    keepLayer(near, next, clear, skull);
    SheepLayer muzzle = sphereLayer(p, sheepToView(muzzleAt, c, s, bodyLift), headR * 0.70, aa, partFace);
    muzzle.cover *= faceAlpha;
    keepLayer(near, next, clear, muzzle);
    keepLayer(near, next, clear, sphereLayer(p, sheepToView(capAt, c, s, bodyLift), headR * 0.78, aa, partWool));

    for (int k = -1; k <= 1; k += 2) {
        float sideSign = float(k);
        float droop = 0.5 + 0.3 * sin(walkPhase * 0.5 + seed * 6.0) * walk;
        vec3 root = headAt + side * (sideSign * headR * 0.85) + headUp * 0.035;
        vec3 tip = root + side * (sideSign * 0.10) - headUp * (0.035 + 0.03 * droop) - forward * 0.02;
        vec3 rootView = sheepToView(root, c, s, bodyLift);
        vec3 tipView = sheepToView(tip, c, s, bodyLift);
        SheepLayer ear = capsuleLayer(p, rootView, tipView, 0.032 * (1.0 + 0.15 * owned), aa, partEar);
        ear.cover *= faceAlpha;
        keepLayer(near, next, clear, ear);
    }

    // The scarf: a collar between head and body and an end that swings.
    float scarf = sheep.deco.x;
    // A look's own dye, else the gold scarf; the bedroom's sleepers wear the scarves of their beds.
    vec3 scarfColour = sheep.scarfDye.w > 0.5 ? sheep.scarfDye.rgb : vec3(1.0, 0.60, 0.105);
    if (sheep.deco.x < -1.5) scarfColour = vec3(0.08, 0.42, 0.12);
    else if (sheep.deco.x < -0.5) scarfColour = vec3(0.75, 0.06, 0.05);
    if (abs(scarf) > 0.01) {
        float on = clamp(abs(scarf), 0.0, 1.0);
        vec3 collar = mix(neck, headAt, 0.3) - headUp * 0.05 + forward * 0.02;
        SheepLayer band = sphereLayer(p, sheepToView(collar, c, s, bodyLift) + vec3(0.0, 0.0, 0.04), 0.135, aa,
                                      partScarf);
        band.cover *= on * faceAlpha;
        keepLayer(near, next, clear, band);
        float swing = clamp(sheep.deco.w, -1.5, 1.5);
        vec3 endTop = collar + side * 0.08 + forward * 0.04;
        vec3 endLow = endTop + vec3(-0.03 - 0.05 * swing - 0.04 * sheep.deco2.y, -0.19, 0.03 * swing);
        // The end lies over the wool of the chest.
        vec3 lying = vec3(0.0, 0.0, 0.06);
        SheepLayer end = capsuleLayer(p, sheepToView(endTop, c, s, bodyLift) + lying,
                                      sheepToView(endLow, c, s, bodyLift) + lying, 0.036, aa, partScarf);
        end.cover *= on * faceAlpha;
        keepLayer(near, next, clear, end);
    }

    // The flower, tucked in by an ear, facing the viewer.
    int flower = int(sheep.deco.y + 0.5);
    if (flower >= 1 && flower <= 8) {
        float open = clamp(sheep.deco.z, 0.3, 1.0);
        vec3 stem = headAt + headUp * (headR * 0.95) + side * (headR * 0.55) - forward * 0.02;
        vec3 at = sheepToView(stem, c, s, bodyLift) + vec3(0.0, 0.0, 0.06);
        float size = 0.062 * open;
        vec2 d = p - at.xy;
        float turn = seed * 3.0 + sheep.deco2.x;
        float angle = atan(d.y, d.x) + turn;
        // Each kind its own outline, as a radius round the flower's middle.
        float radius;
        if (flower == 6) {
            // The tulip: an upright cup, rounded below, its top cut into three points; it does not turn.
            vec2 q = d / size;
            float cup = length(vec2(q.x / 0.62, (q.y + 0.08) / 0.8));
            float crown = 0.52 + 0.22 * abs(cos(q.x * 4.8)) - 0.1 * q.x * q.x;
            float inside = min(1.0 - cup, (crown - q.y) * 0.8);
            radius = length(d) + inside * size;
        } else if (flower == 4 || flower == 7) {
            // Daisies: a ring of many narrow petals round a wide heart.
            float lobe = 0.42 + 0.58 * pow(abs(cos(angle * 6.5)), 2.5);
            radius = size * 1.12 * max(lobe, 0.36);
        } else if (flower == 8) {
            // The clover: four heart-shaped leaves, each notched at its tip.
            float quarter = 1.5707963;
            float delta = angle - quarter * floor(angle / quarter + 0.5);
            float leaf = 1.0 - 0.85 * pow(abs(delta) / (quarter * 0.5), 1.6);
            leaf *= 1.0 - 0.24 * exp(-(delta * delta) / 0.018);
            radius = size * 1.08 * max(leaf, 0.14);
        } else {
            float petals = flower == 5 ? 4.0 : 5.0;
            float lobe = 0.62 + 0.38 * abs(cos(angle * petals * 0.5));
            radius = size * lobe;
        }
        SheepLayer bloom = noLayer();
        bloom.cover = clamp((radius - length(d)) / aa + 0.5, 0.0, 1.0) * faceAlpha;
        bloom.z = at.z;
        bloom.n = normalize(vec3(d / size * 0.5, 1.0));
        bloom.at = vec3(p, at.z);
        bloom.part = partFlower;
        bloom.shade = flower == 6 ? clamp((d.y / size + 0.8) / 1.4, 0.0, 1.0) : length(d) / size;
        keepLayer(near, next, clear, bloom);
    }

    float alpha = 1.0 - clear;
    vec4 ground = sheepGround(sheep, p, c, sunView, lift, bedded, seed) * presence;
    if (alpha <= 0.002) return ground;

    // Shade the two nearest parts and mix them by the nearer one's cover. Wool runs into wool: one puff over
    // another blends across a few centimetres instead of a pixel. The part behind is shaded only where it shows.
    float front = near.cover;
    if (near.part == partWool && next.part == partWool) front *= smooth01(near.edge / 0.045);
    bool behindShows = front < 0.999 && next.cover > 0.0;
    vec3 colours[2] = vec3[2](vec3(0.0), vec3(0.0));
    SheepLayer layers[2] = SheepLayer[2](near, next);
    for (int k = 0; k < (behindShows ? 2 : 1); ++k) {
        SheepLayer l = layers[k];
        vec3 n = l.n;
        vec3 colour = vec3(0.0);
        if (l.part == partWool || l.part < 0) {
            // Curls: the fleece texture on the puff, tilting the normal and darkening the hollows between curls.
            vec2 curlUV = (l.at.xy + n.xy * 0.06) * 0.95 + vec2(seed * 0.37, seed * 0.71);
            // The curls' domes without their grooves: a softer mip of the fleece.
            float locksSize = float(textureSize(locks, 0).x);
            float curlLod = sheepLod(locksSize, 0.95, ppm) + 1.5;
            vec4 curl = textureLod(locks, curlUV, curlLod);
            vec4 small = textureLod(locks, curlUV * 2.3 + vec2(0.37, 0.11), sheepLod(locksSize, 2.2, ppm) + 1.0);
            float height = mix(curl.r, small.r, 0.45);
            float step_ = 2.0 / 512.0;
            vec2 slope = vec2(textureLod(locks, curlUV + vec2(step_, 0.0), curlLod).r - curl.r,
                              textureLod(locks, curlUV + vec2(0.0, step_), curlLod).r - curl.r);
            // Clumps of wool a hand wide, lighter and darker, so that the curls do not read as a pattern.
            float clump = textureLod(noise, l.at.xy * 1.7 + seed, sheepLod(float(textureSize(noise, 0).x), 1.7, ppm)).r;
            // The fleece is lit as one round body as much as as its puffs, so that it keeps its form.
            vec3 whole = normalize((l.at - bodyView) * vec3(1.0, 1.25, 1.0));
            vec3 bumped = normalize(mix(n, whole, 0.4) + vec3(-slope * 2.0, 0.0) + vec3((clump - 0.5) * 0.3, 0.0, 0.0));
            float rim = 1.0 - n.z;
            float hollow = mix(0.86, 1.0, smooth01(height * 1.4 + (1.0 - curl.a))) * mix(0.82, 1.0, smooth01(n.z * 2.2));
            vec3 albedo = sheep.tint.rgb * mix(0.9, 1.0, curl.g) * hollow * mix(0.92, 1.04, clump);
            // A half-cloud sheep is whiter and smoother.
            albedo = mix(albedo, vec3(0.97, 0.97, 0.99), cloudy * 0.7);
            bumped = normalize(mix(bumped, n, cloudy));
            colour = albedo * sheepLight(bumped, sunView, 0.45, hollow);
            // Light shining through the wool at its edge when the sun is behind the sheep.
            float behind = clamp(-sunView.z + 0.25, 0.0, 1.0);
            vec3 warm = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
            // The low evening sun rims the fleece's sunward outline most of all.
            float rimShare = u.sunRay.w > 0.5 && u.sunRay.w < 1.5 ? 1.1 : 0.55;
            colour += warm * albedo * pow(rim, 2.5) * behind * rimShare * clamp(dot(n.xy, sunView.xy) + 0.6, 0.0, 1.0);
            // Snow settles on top.
            float dusting = clamp(sheep.snow.x, 0.0, 1.0) * smooth01((n.y - 0.25) * 2.5 + (height - 0.5));
            colour = mix(colour, vec3(0.95, 0.96, 1.0) * sheepLight(n, sunView, 0.3, 1.0), dusting);
        } else if (l.part == partFace || l.part == partEar) {
            vec3 skin = mix(vec3(0.16, 0.125, 0.11), vec3(0.25, 0.19, 0.16), owned * 0.5);
            vec3 albedo = l.part == partEar ? skin * 1.15 : skin;
            vec3 lit = albedo * sheepLight(n, sunView, 0.2, 1.0);
            // A faint sheen on the nose and brow.
            vec3 half_ = normalize(sunView + vec3(0.0, 0.0, 1.0));
            lit += vec3(0.08) * pow(max(dot(n, half_), 0.0), 18.0);
            if (l.part == partFace) {
                // Eyes sit on the head's surface, so they turn with it and hide on its far side.
                vec3 headCentre = headView;
                vec3 fv = dirToView(forward, c, s);
                vec3 uv = dirToView(headUp, c, s);
                vec3 sv = dirToView(side, c, s);
                vec3 nl = normalize(l.at - headCentre);
                float eyeSize = mix(0.26, 0.34, owned);
                float px = aa / (headR * sin(eyeSize));
                vec3 white = vec3(0.92, 0.91, 0.87) * sheepLight(n, sunView, 0.6, 1.0);
                vec3 lidColour = vec3(0.36, 0.3, 0.28) * sheepLight(n, sunView, 0.4, 1.0);
                for (int k2 = -1; k2 <= 1; k2 += 2) {
                    vec3 eyeDir = normalize(fv * 0.62 + uv * 0.30 + sv * (0.72 * float(k2)));
                    float along = dot(nl, eyeDir);
                    if (along < cos(eyeSize * 1.4)) continue;
                    vec3 eu = normalize(uv - eyeDir * dot(uv, eyeDir));
                    vec3 er = cross(eu, eyeDir);
                    vec2 q = vec2(dot(nl, er), dot(nl, eu)) / sin(eyeSize);
                    float cover = clamp((1.0 - length(q)) / px + 0.5, 0.0, 1.0);
                    // Open: a white eye, a dark pupil looking a little down and forward, a glint of the sky.
                    float pupil = clamp((0.6 - length(q - vec2(0.0, -0.12))) / px + 0.5, 0.0, 1.0);
                    float glint = clamp((0.2 - length(q - vec2(0.2, 0.18))) / px + 0.5, 0.0, 1.0);
                    vec3 eye = mix(mix(white, vec3(0.025, 0.02, 0.018), pupil), vec3(0.95), glint);
                    vec3 open = mix(lit, eye, cover);
                    // Closed: a pale lid line curving down, like a smile turned over.
                    float line = clamp((0.16 - abs(q.y + 0.05 + 0.35 * q.x * q.x)) / px + 0.5, 0.0, 1.0) *
                                 (1.0 - smooth01((abs(q.x) - 0.85) * 6.0));
                    vec3 shut = mix(lit, lidColour, line);
                    lit = mix(open, shut, asleep);
                }
            }
            colour = lit;
        } else if (l.part == partLeg) {
            // Legs darken to the hooves.
            vec3 albedo = mix(vec3(0.17, 0.135, 0.115), vec3(0.06, 0.05, 0.045), smooth01((l.shade - 0.75) * 4.0));
            colour = albedo * sheepLight(n, sunView, 0.2, 1.0);
        } else if (l.part == partScarf) {
            float knit = textureLod(noise, l.at.xy * 9.0 + seed, sheepLod(float(textureSize(noise, 0).x), 9.0, ppm)).r;
            float rib = 0.82 + 0.18 * sin((l.at.x * 0.6 + l.at.y) * 140.0);
            vec3 albedo = scarfColour * rib * mix(0.85, 1.05, knit);
            colour = albedo * sheepLight(n, sunView, 0.3, 1.0);
        } else if (l.part == partFlower) {
            vec3 petal = flowerColour(flower);
            vec3 heart = flower == 7 || flower == 4 ? vec3(1.0, 0.74, 0.12) : vec3(1.0, 0.9, 0.55);
            vec3 albedo = mix(heart, petal, smooth01((l.shade - 0.28) * 8.0));
            if (flower == 6) {
                // A tulip has no open heart: its cup darkens towards the base.
                albedo = petal * mix(0.62, 1.08, smooth01(l.shade));
            } else if (flower == 4 || flower == 7) {
                albedo = mix(heart, petal, smooth01((l.shade - 0.36) * 10.0));
            } else if (flower == 8) {
                // Clover leaves: a paler band across each leaf, no heart.
                albedo = petal * mix(1.35, 1.0, smooth01(abs(l.shade - 0.5) * 5.0));
            }
            colour = albedo * sheepLight(n, sunView, 0.5, 1.0);
        }
        colours[k] = colour;
    }
    vec3 rgb = colours[0];
    if (behindShows) {
        float behindCover = next.cover * (1.0 - front);
        rgb = (colours[0] * front + colours[1] * behindCover) / max(front + behindCover, 1e-4);
    }

    // The bedroom's lamp, not the night, lights its sleepers.
    if (bedded) rgb *= vec3(1.65, 1.12, 0.72);
    alpha *= presence;
    return vec4(rgb * alpha, alpha) + ground * (1.0 - alpha);
}

// The depth of a sheep's pixel on the multisampled path: the hooves stand at the front depth, the back rises to the
// back depth, so that blades before the hooves cover them and blades behind the sheep do not.
float sheepFragmentDepth(SheepInstance sheep, vec2 metres) {
    float front = clamp(sheep.depth.x, 0.0, 1.0);
    float back = clamp(sheep.depth.y, 0.0, 1.0);
    return mix(front, back, smooth01(metres.y / 0.45));
}
