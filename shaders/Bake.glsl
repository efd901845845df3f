// Shared by the stages of the meadow bake and the live-blade kernel: the bake block, the ground, the blade layout,
// the lens and the light. Include it after Common.glsl, with BAKE_BINDING defined as the binding point of the bake
// block in that stage (a stage that does not read the block names an unused point).
//
// The bake block is 96 four-float slots addressed by byte offset; SLOT(offset) reads one.
layout(std430, binding = BAKE_BINDING) readonly buffer BAKE_BLOCK { vec4 slots[96]; } bakeBlock;
#define bake bakeBlock.slots
#define SLOT(offset) bake[(offset) / 16]

const float PI = 3.14159265;

mat4 bakeMatrix(int offset) {
    int s = offset / 16;
    return mat4(bake[s], bake[s + 1], bake[s + 2], bake[s + 3]);
}

vec3 eyePosition() { return SLOT(128).xyz; }
vec3 eyeForward() { return SLOT(144).xyz; }
vec3 eyeRight() { return SLOT(160).xyz; }
vec3 eyeUp() { return SLOT(176).xyz; }
vec3 sunDirection() { return SLOT(192).xyz; }
vec3 sunColour() { return SLOT(208).xyz; }
vec2 plateSize() { return SLOT(400).zw; }
bool firstSnow() { return SLOT(512).w > 0.5; }
float lightMode() { return SLOT(784).w; }

// The horizontal viewing direction and the apex of the polar grids, a little behind the eye.
vec2 groundHeading() { return normalize(eyeForward().xz); }
vec2 gridApex() { return eyePosition().xz - SLOT(480).y * groundHeading(); }

// ---- The ground: the same height field as the scene's terrain, in single precision. ----

uint terrainMix(uint h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float terrainCorner(int i, int j) {
    uint h = terrainMix(terrainMix(uint(j) + 0x7F4A7C15u) ^ (uint(i) * 0x9E3779B1u));
    return float(h >> 8) * (1.0 / 16777216.0);
}

float vnoise(vec2 p) {
    vec2 fl = floor(p);
    ivec2 i = ivec2(fl);
    vec2 f = p - fl;
    vec2 s = f * f * (3.0 - 2.0 * f);
    float c00 = terrainCorner(i.x, i.y);
    float c10 = terrainCorner(i.x + 1, i.y);
    float c01 = terrainCorner(i.x, i.y + 1);
    float c11 = terrainCorner(i.x + 1, i.y + 1);
    float a0 = c00 + s.x * (c10 - c00);
    float a1 = c01 + s.x * (c11 - c01);
    return (1.0 - s.y) * a0 + s.y * a1;
}

vec2 nextOctave(vec2 p) { return vec2(p.x * 2.03 + 17.1, p.y * 2.03 + 9.3); }

float octaves3(vec2 p) {
    float a = vnoise(p);
    p = nextOctave(p);
    float b = vnoise(p);
    p = nextOctave(p);
    float c = vnoise(p);
    return (a * 0.5 + b * 0.25 + c * 0.125) / 0.875;
}

float octaves2(vec2 p) {
    float a = vnoise(p);
    p = nextOctave(p);
    float b = vnoise(p);
    return (a * 0.5 + b * 0.25) / 0.75;
}

float gauss2(float a, float b) { return exp(-(a * a + b * b) * 0.5); }

float farHills(float x, float z) {
    float r = sqrt(x * x + z * z);
    float f = smooth01((r - 150.0) / 190.0);
    if (f <= 0.0) return 0.0;
    float hills = 40.0 * gauss2((x + 150.0) / 210.0, (-420.0 - z) / 70.0) - 16.0 +
                  104.0 * gauss2((x + 300.0) / 170.0, (-900.0 - z) / 150.0) +
                  150.0 * gauss2((x - 120.0) / 230.0, (-1150.0 - z) / 190.0) +
                  92.0 * gauss2((x - 520.0) / 260.0, (-1000.0 - z) / 200.0) +
                  150.0 * gauss2((x + 200.0) / 1100.0, (-2050.0 - z) / 300.0);
    float a = octaves3(vec2((0.8253 * x + 0.5646 * z) * 0.0031 + 3.7, (0.5646 * x - 0.8253 * z) * 0.0031 + 3.7));
    hills += 40.0 * (a - 0.5);
    float b = octaves3(vec2((-0.3233 * x + 0.9463 * z) * 0.0105 + 21.3, (0.9463 * x + 0.3233 * z) * 0.0105 + 21.3));
    float o = -0.1577 * z - 0.9875 * x;
    float q = -0.1577 * x + 0.9875 * z;
    float c = octaves2(vec2(0.037 * o + 8.1, 0.037 * q + 8.1));
    hills += 14.0 * (b - 0.5) + 3.2 * (c - 0.5);
    float d = octaves3(vec2(0.0046 * o + 40.0, 0.0046 * q + 40.0));
    hills += 46.0 * abs(2.0 * d - 1.0) - 8.0;
    float e = smooth01((r - 2200.0) / 500.0);
    return f * (hills + e * (-40.0 - hills));
}

float terrainHeight(float x, float z) {
    float h = farHills(x, z);
    h += 8.5 * exp(-((x - 44.0) * (x - 44.0) + (z + 70.0) * (z + 70.0)) / 1458.0);
    h += 1.9 * exp(-((x + 16.0) * (x + 16.0) + (z + 34.0) * (z + 34.0)) / 242.0);
    h -= 0.6 * exp(-((x - 3.0) * (x - 3.0) + (z + 9.0) * (z + 9.0)) / 72.0);
    h += (1.0 - smooth01((x + 50.0) / 64.0)) * (-5.5 * smooth01((-22.0 - z) / 63.0));
    h += 0.75 * sin(0.11 * x + 0.5) * cos(-0.09 * z + 1.1);
    h += 0.42 * sin(0.23 * x + 0.17 * z);
    h += 0.22 * sin(0.37 * x - 0.31 * z + 2.0);
    return h;
}

vec3 terrainPoint(vec2 xz) { return vec3(xz.x, terrainHeight(xz.x, xz.y), xz.y); }

// From forward differences: the far hills cost a dozen noise lookups a height, and the mesh is fine enough.
vec3 terrainNormal(vec2 xz, float h, float e) {
    float hx = terrainHeight(xz.x + e, xz.y) - h;
    float hz = terrainHeight(xz.x, xz.y + e) - h;
    return normalize(vec3(-hx, e, -hz));
}

float exposedGrass(vec2 xz) {
    float x = xz.x, z = xz.y;
    float n = (0.55 * vnoise(vec2(0.85 * x, 0.85 * z)) + 0.3 * vnoise(vec2(0.21 * x + 40.0, 0.21 * z + 40.0)) +
               0.15 * vnoise(vec2(2.9 * x + 11.0, 2.9 * z + 11.0))) * 0.52 +
              0.3 * octaves3(vec2(0.35 * x + 7.17, 0.63 * z + 7.17));
    n = 0.18 * vnoise(vec2(2.2 * x - 4.1, 4.3 * z - 4.1)) + n - 0.45;
    return smooth01(n / 0.17500001);
}

// How much of the ground is under snow: patches where the grass is not exposed on the first-snow pastures, all of it
// in the snow scene.
float snowCover(vec2 xz) {
    float cover = firstSnow() ? 1.0 - exposedGrass(xz) : 0.0;
    return max(cover, SLOT(816).x);
}

// ---- Hashes: every blade, flower and lamp draws its own numbers from its index and the bake's seed. ----

uint hashU(uint x) {
    x ^= x >> 16;
    x *= 0x21F0AAADu;
    x ^= x >> 15;
    x *= 0x735A2D97u;
    x ^= x >> 15;
    return x;
}

float hashF(uint index, uint salt) {
    uint seed = uint(SLOT(480).x);
    return float(hashU(index * 0x9E3779B9u ^ hashU(salt + seed * 0x85EBCA6Bu)) >> 8) * (1.0 / 16777216.0);
}

// ---- The lens: each pass sees through another point of the aperture, focused at the focus distance. ----

vec4 lensClip(vec3 world) {
    vec4 view = bakeMatrix(0) * vec4(world, 1.0);
    float depth = -view.z;
    vec4 lens = SLOT(384);
    // Beyond the focus the aperture is limited, as the camera's far blur is.
    float k = depth > lens.z ? SLOT(192).w : 1.0;
    view.xy -= lens.xy * k * (1.0 - depth / lens.z);
    vec4 clip = bakeMatrix(64) * view;
    clip.xy += SLOT(400).xy * clip.w;
    return clip;
}

float viewDepth(vec3 world) { return dot(world - eyePosition(), eyeForward()); }

// ---- Blade rows: the row holding distance d is rowArea(d) / rowArea(150) of the grid. ----

float rowArea(float d, float knee) {
    float n2 = SLOT(432).w * SLOT(432).w;
    return d < knee ? (d * d - n2) * 0.5 : knee * (d - knee) + (knee * knee - n2) * 0.5;
}

float rowDistance(float area, float knee) {
    float n2 = SLOT(432).w * SLOT(432).w;
    float atKnee = (knee * knee - n2) * 0.5;
    return area < atKnee ? sqrt(2.0 * area + n2) : knee + (area - atKnee) / knee;
}

// The ground point of a polar grid cell: distance d from the apex, across-view fraction s in [0, 1].
vec2 polarPoint(float d, float s, float spread) {
    vec2 g = groundHeading();
    float a = (2.0 * s - 1.0) * spread;
    vec2 dir = vec2(g.x * cos(a) - g.y * sin(a), g.x * sin(a) + g.y * cos(a));
    return gridApex() + d * dir;
}

struct Blade {
    vec3 root;
    float distance;  // the row's distance from the apex: the same for every blade of a row
    float height;
    float width;     // at the root, metres
    vec2 lean;       // horizontal direction of the bend
    float bend;      // how far the tip leans, as a fraction of the height
    vec2 face;       // horizontal direction across the blade
    float dry;
    float shade;
    float phase;
    bool live;       // drawn every frame by the compositor instead of baked
    bool buried;     // under the snow: not drawn at all
};

// The live zone: blades from N1 on fade into life until N2, and back into the plate between 14 and 38 m; the
// crossing is dithered per blade, so that every blade is either baked or live and none is both.
bool bladeLive(float d, float r) {
    vec4 zone = SLOT(752);
    if (zone.w <= 0.0 || d < zone.x || d >= zone.w) return false;
    float enter = zone.y > zone.x ? smooth01((d - zone.x) / (zone.y - zone.x)) : 1.0;
    float leave = smooth01((d - zone.z) / (zone.w - zone.z));
    return r < enter && r >= leave;
}

// Where a blade stands and the row it belongs to: the cheap part, enough to cull a blade before shaping it.
struct BladeSpot {
    vec3 root;
    float d;        // its own distance from the apex
    float distance; // the row's distance from the apex
};

BladeSpot bladeSpot(uint index) {
    BladeSpot spot;
    uint theta = uint(SLOT(464).x);
    uint radial = uint(SLOT(464).y);
    uint row = index / theta;
    uint column = index - row * theta;
    float knee = SLOT(432).x;
    float total = rowArea(SLOT(432).y, knee);
    spot.distance = rowDistance((float(row) + 0.5) / float(radial) * total, knee);
    spot.d = rowDistance((float(row) + hashF(index, 1u)) / float(radial) * total, knee);
    float s = (float(column) + hashF(index, 2u)) / float(theta);
    spot.root = terrainPoint(polarPoint(spot.d, s, SLOT(432).z));
    return spot;
}

// The tallest a blade grows, for culling by its spot alone.
const float tallestBlade = 0.56;

Blade makeBlade(uint index, BladeSpot spot) {
    Blade b;
    float knee = SLOT(432).x;
    float d = spot.d;
    b.distance = spot.distance;
    b.root = spot.root;
    vec2 xz = spot.root.xz;

    float tuft = vnoise(xz * 0.23 + 3.1);
    float tall = mix(0.55, 1.25, tuft) * mix(0.65, 1.2, hashF(index, 3u));
    b.height = 0.36 * tall;
    float snow = snowCover(xz);
    // What stands out of the snow grows in clumps round the tussocks beneath it, stalks of every height, and the
    // snow between the clumps lies smooth; deep snow leaves fewer clumps still.
    float clump = smooth01((vnoise(xz * 1.3 + 57.0) * 0.7 + vnoise(xz * 4.1 + 13.0) * 0.3 - 0.5) * 5.0);
    float stands = mix(0.012, 0.4, clump) * (1.0 - 0.85 * SLOT(816).x);
    b.buried = hashF(index, 12u) >= mix(1.0, stands, snow);
    b.height *= mix(1.0, mix(0.3, 1.05, hashF(index, 13u)) * mix(0.6, 1.0, clump), snow);
    // Beyond the knee the rows thin out; wider blades keep the far meadow as dense as the near one.
    float widen = max(1.0, d / knee);
    b.width = SLOT(448).x * mix(0.75, 1.3, hashF(index, 4u)) * widen;
    float leanAngle = hashF(index, 5u) * 2.0 * PI;
    // Grass leans a little with the prevailing wind, towards +x.
    b.lean = normalize(vec2(cos(leanAngle), sin(leanAngle)) + vec2(0.6, 0.15));
    b.bend = mix(0.08, 0.5, hashF(index, 6u) * hashF(index, 6u)) + 0.1 * tuft;
    // Blades turn mostly to face the eye, so that none vanishes edge-on.
    vec2 toEye = normalize(eyePosition().xz - xz);
    vec2 across = vec2(-toEye.y, toEye.x);
    float twist = (hashF(index, 7u) - 0.5) * 1.6;
    b.face = normalize(across * cos(twist) + toEye * sin(twist));
    b.dry = smooth01((vnoise(xz * 0.11 + 17.0) - 0.36) * 2.5) * 0.9 + 0.45 * hashF(index, 8u) * hashF(index, 8u);
    b.shade = hashF(index, 9u);
    b.phase = hashF(index, 10u);
    b.live = !b.buried && bladeLive(d, hashF(index, 11u));
    return b;
}

Blade makeBlade(uint index) { return makeBlade(index, bladeSpot(index)); }

// A point of a blade: t from root (0) to tip (1), side -1 or +1.
vec3 bladePoint(Blade b, float t, float side) {
    float taper = pow(1.0 - t, 0.75) * (1.0 - 0.12 * t);
    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 lean = vec3(b.lean.x, 0.0, b.lean.y);
    float y = b.height * (t - 0.5 * b.bend * b.bend * t * t);
    vec3 p = b.root + up * y + lean * (b.bend * b.height * t * t);
    return p + vec3(b.face.x, 0.0, b.face.y) * (side * 0.5 * b.width * taper);
}

// ---- Light ----

// The shadow cascades: the nearest cascade that holds the point decides; 1 is full sun.
float cascadeShadow(vec3 world, sampler2D maps[3]) {
    for (int i = 0; i < 3; ++i) {
        vec4 p = bakeMatrix(528 + 64 * i) * vec4(world, 1.0);
        vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
        if (any(lessThan(uv, vec2(0.002))) || any(greaterThan(uv, vec2(0.998))) || p.z <= 0.0 || p.z >= 1.0) continue;
        float texel = SLOT(720).z;
        float bias = SLOT(736)[i];
        float lit = 0.0;
        // A small rotated-grid filter keeps blade shadows soft, like light through a canopy.
        const vec2 taps[5] = vec2[](vec2(0.0), vec2(1.2, 0.4), vec2(-0.4, 1.2), vec2(-1.2, -0.4), vec2(0.4, -1.2));
        for (int k = 0; k < 5; ++k) {
            float stored = texture(maps[i], uv + taps[k] * texel * (1.0 + float(i))).r;
            lit += p.z - bias <= stored ? 1.0 : 0.0;
        }
        return lit / 5.0;
    }
    return 1.0;
}

// The hill light map: polar over the whole ground, r = sun visibility, g = sky visibility.
vec2 hillMapCoord(vec2 xz) {
    vec2 rel = xz - gridApex();
    vec2 g = groundHeading();
    float d = max(length(rel), 1.6);
    float a = atan(g.x * rel.y - g.y * rel.x, dot(g, rel));
    float spread = SLOT(512).x;
    return vec2(a / spread * 0.5 + 0.5, log(d / 1.6) / log(SLOT(512).z / 1.6));
}

vec2 hillPoint(vec2 uv) {
    float d = 1.6 * pow(SLOT(512).z / 1.6, uv.y);
    return polarPoint(d, uv.x, SLOT(512).x);
}

vec3 skyColour(vec3 dir) {
    float up = clamp(dir.y, 0.0, 1.0);
    // The view sees only the lowest fifth of the sky's height, so the turn from the horizon's colour to the
    // zenith's happens within it: a third of the way a few degrees up, most of it by the top of the picture.
    vec3 sky = mix(SLOT(240).xyz, SLOT(224).xyz, 1.0 - exp(-up * 7.0));
    float mu = max(dot(dir, sunDirection()), 0.0);
    sky += sunColour() * (0.06 * pow(mu, 3.0) + 0.05 * pow(mu, 8.0) + 0.03 * pow(mu, 64.0));
    return sky;
}

// Distance fog: the far meadow fades to the fog colour, warmer towards the sun.
vec3 applyFog(vec3 colour, vec3 world) {
    vec3 ray = world - eyePosition();
    float dist = length(ray);
    vec3 dir = ray / max(dist, 0.001);
    float amount = 1.0 - exp(-SLOT(272).w * dist);
    float towardSun = pow(max(dot(dir, sunDirection()), 0.0), 6.0);
    vec3 fog = mix(SLOT(272).xyz, SLOT(288).xyz, SLOT(288).w * towardSun);
    return mix(colour, fog, amount);
}

// The final look: filmic tone curve, saturation, contrast and the darkened corners. The resolve and the live-blade
// kernel share it, so live blades match the plate they stand in.
vec3 finalLook(vec3 hdr, vec4 look, vec2 uv, float aspect) {
    vec3 x = max(hdr * look.x, vec3(0.0));
    vec3 c = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(mix(vec3(luma), c, look.y), vec3(0.0));
    c = 0.18 * pow(c / 0.18, vec3(look.z));
    vec2 q = (uv - 0.5) * vec2(aspect, 1.0) / max(aspect, 1.0);
    c *= 1.0 - look.w * smooth01((length(q) - 0.25) / 0.55);
    return clamp(c, 0.0, 1.0);
}

// ---- Grass colour and light, shared by the baked blades and the live-blade kernel ----

vec3 bladeAlbedo(float t, float dry, float shade, float snow) {
    vec3 base = mix(SLOT(304).xyz, SLOT(320).xyz, pow(t, 0.8));
    vec3 straw = mix(SLOT(304).xyz * 1.6, SLOT(336).xyz, pow(t, 0.6));
    vec3 c = mix(base, straw, clamp(dry, 0.0, 1.0));
    c *= mix(0.72, 1.22, shade);
    // Frost on the tips of the blades that stand in snow.
    return mix(c, vec3(0.78, 0.8, 0.84), snow * 0.55 * t * t);
}

// Sun through and onto a blade, sky from above, bounce from below. V runs from the eye to the point.
vec3 bladeLight(vec3 albedo, vec3 normal, vec3 V, float t, float sun, float sky) {
    vec3 L = sunDirection();
    vec3 N = dot(normal, V) > 0.0 ? -normal : normal;
    float diffuse = max(dot(N, L), 0.0) * 0.55 + 0.25 * max(L.y, 0.0);
    // Backlit grass glows: light scattered forward through the blade, strongest at the thin tips.
    float through = pow(max(dot(V, L), 0.0), 2.0) * (0.5 + 1.5 * t) + 0.2 * t;
    vec3 light = sunColour() * sun * (diffuse + through * 1.1);
    vec3 skyLight = mix(SLOT(240).xyz, SLOT(224).xyz, 0.5) * SLOT(224).w * sky * (0.22 + 0.78 * t);
    vec3 bounceLight = SLOT(256).xyz * (1.0 - 0.6 * t);
    return albedo * (light + skyLight * 0.42 + bounceLight);
}

// How much a baked thing at distance d from the apex covers the live blades behind it: only what stands nearer than
// the live zone does.
float liveCover(float d) {
    vec4 zone = SLOT(752);
    if (zone.w <= 0.0) return 0.0;
    return 1.0 - smooth01((d - zone.x + 0.4) / 0.8);
}

float apexDistance(vec3 world) { return length(world.xz - gridApex()); }

// ---- The fir tree of the snow scene, baked into its own picture ----

// The tree pass renders into the tree's box instead of the whole plate: slot 880 remaps plate clip space onto it.
vec4 treeClip(vec3 world) {
    vec4 clip = lensClip(world);
    vec4 remap = SLOT(880);
    clip.x = clip.x * remap.x + remap.y * clip.w;
    clip.y = clip.y * remap.z + remap.w * clip.w;
    return clip;
}

vec3 treeBase() { return SLOT(832).xyz; }

// Warm light from the lamps on the boughs around a point.
vec3 lampLight(vec3 p) {
    int count = min(int(SLOT(848).y), 40);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < count; ++i) {
        vec4 lamp = bake[56 + i];
        vec3 d = lamp.xyz - p;
        sum += lamp.w / (0.02 + dot(d, d) * 60.0);
    }
    return SLOT(864).xyz * SLOT(848).z * sum * 0.06;
}

vec3 treeLight(vec3 albedo, vec3 N, vec3 p, float inner) {
    vec3 L = sunDirection();
    float diffuse = max(dot(N, L), 0.0) * (1.0 - 0.7 * inner);
    vec3 sky = mix(SLOT(240).xyz, SLOT(224).xyz, 0.5) * SLOT(224).w * (0.25 + 0.5 * (1.0 - inner));
    return albedo * (sunColour() * diffuse + sky * 0.5 + SLOT(256).xyz) + albedo * lampLight(p) * (1.0 - 0.5 * inner);
}
