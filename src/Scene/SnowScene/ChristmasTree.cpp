/*
 * Grows the fir as lists of sprays, snow lumps and lamps. The constructor climbs the trunk tier by
 * tier and hands each bough to addBough, then adds the crown tuft and leader, winds the lamp
 * string and caps the lamps with snow. crown gives the outline that boughs, lamps and inner
 * weights all follow, so changing it reshapes the whole tree. One generator feeds every step in
 * turn, and base must be set before any of them.
 */
#include "Scene/SnowScene/ChristmasTree.h"

#include "Platform/Fatal.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2 * pi;

// Packs a vector and a loose scalar into one four-float record.
frame::float4 record(float3 v, float w) { return {v.x, v.y, v.z, w}; }

// Two unit vectors across a direction, so that a tuft can be turned about its own axis.
struct Frame {
    float3 s1;
    float3 s2;
};

// The first vector is horizontal and the second completes the right angle. For d along x they are
// (0, 0, -1) and (0, 1, 0). A vertical d has no horizontal part to turn, so the x axis stands in
// and nothing is divided by zero.
Frame frameOf(float3 d) {
    float3 s1{d.z, 0, -d.x};
    const float l = length(s1);
    s1 = l < 0.001f ? float3{1, 0, 0} : s1 / l;
    return {s1, normalize(cross(d, s1))};
}

// How deep inside the crown a point lies: 1 on the trunk's axis, 0 at the crown's surface.
float innerWeight(float3 p, float3 base) {
    const float away = length(p.xz() - base.xz());
    // The floor of 5 cm keeps the division sound at the tip, where the crown's radius reaches 0.
    return clamp(1 - away / std::max(ChristmasTree::crown(p.y - base.y), 0.05f), 0, 1);
}

} // namespace

float ChristmasTree::crown(float y) {
    // Runs from 0 at 0.26 m to 1 at 2.85 m; the clamp also keeps a negative base out of the power.
    const float x = clamp((y - 0.26f) / 2.59f, 0, 1);
    // The sine bulges the middle a little: halfway up the radius is about 0.66 m, where a straight
    // cone would have 0.61 m.
    return 1.22f * std::pow(1 - x, 1.02f) * (1 + 0.1f * std::sin(pi * x));
}

float ChristmasTree::bend(float fraction) {
    // The lower trunk hardly moves: half the height takes about a third of the lean.
    return std::pow(clamp(fraction, 0, 1), 1.6f);
}

const ChristmasTree& ChristmasTree::standard() {
    static const ChristmasTree tree(standardSeed);
    return tree;
}

ChristmasTree::ChristmasTree(std::uint64_t seed) : base(Terrain::point(foot.x, foot.y)) {
    SplitMix64 rng(seed);
    // A fixed aspect, independent of the real view, so that lampFacing comes out the same in every
    // scene.
    const Camera camera(1.6f);

    // Tiers of boughs, each turned by the golden angle so that no two line up.
    float phase = rng.range(0, twoPi);
    float y = 0.28f;
    do {
        // The same height fraction as in crown; it thins out the boughs and narrows the tiers
        // towards the top.
        const float e = (y - 0.26f) / 2.59f;
        const int boughs = e < 0.55f ? 6 : (e < 0.8f ? 5 : 4);
        phase += 2.39996f;
        for (int i = 0; i < boughs; ++i) {
            const float angle = rng.range(-0.25f, 0.25f) + phase + twoPi * static_cast<float>(i) /
                                                                       static_cast<float>(boughs);
            const float length = rng.range(0.86f, 1.04f) * crown(y);
            addBough(y, angle, length, rng);
        }
        // Shorter boughs fill the gaps 4 to 9 cm above the tier, and stop near the top, where the
        // tiers are close together.
        if (e < 0.85f) {
            const int fills = e < 0.5f ? 3 : 2;
            for (int i = 0; i < fills; ++i) {
                const float dy = rng.range(0.04f, 0.09f);
                const float angle = rng.range(0, twoPi);
                const float length = rng.range(0.55f, 0.8f) * crown(y + dy);
                addBough(y + dy, angle, length, rng);
            }
        }
        // The step shrinks from about 17 cm at the bottom to about 9 cm at the top. The jitter of
        // 1.2 cm is far smaller, so y rises every time and the loop ends.
        y = y + 0.175f * (1 - 0.55f * e) + rng.range(-0.012f, 0.012f);
    } while (y < 2.65f);

    // The crown tuft: nine sprays fanning upwards round the leader.
    for (int i = 0; i <= 8; ++i) {
        // Each draw has a statement of its own, since C++ does not fix the order in which the
        // operands of a sum are evaluated.
        const float a = rng.range(0, twoPi);
        const float b = rng.range(0, pi);
        const float shade = rng.unit();
        // From 0 to 1 over the nine sprays: their origins climb from 2.51 to 2.77 m while their
        // length falls from 0.18 to 0.12 m.
        const float f = static_cast<float>(i) / 8;
        const float3 d = normalize(float3{0.35f * std::cos(a), 1, 0.35f * std::sin(a)});
        const Frame fr = frameOf(d);
        sprays.push_back({record({base.x, base.y + 2.51f + 0.26f * f, base.z}, 0.1f),
                          record(d * (0.12f + 0.06f * (1 - f)), shade),
                          record((fr.s1 * std::cos(b) + fr.s2 * std::sin(b)) * 0.024f, 0)});
    }
    // The leader itself.
    sprays.push_back({record({base.x, base.y + 2.51f, base.z}, 0.05f), record({0, 0.36f, 0}, rng.unit()),
                      record({0.02f, 0, 0}, 0)});

    // The lamp string winds 4.4 times round the crown; lamps sit along it about evenly apart.
    constexpr int samples = 800;
    const float start = rng.range(0, twoPi);
    struct Sample {
        float h;
        float theta;
        float s;
    };
    std::vector<Sample> path;
    path.reserve(samples + 1);
    float3 previous;
    float walked = 0;
    // Walks the spiral in short chords and notes the length covered so far, because equal steps in
    // angle would crowd the lamps where the crown is narrow.
    for (int i = 0; i <= samples; ++i) {
        const float fi = static_cast<float>(i);
        const float h = 0.4f + 2.23f * fi / samples;
        const float r = 0.9f * crown(h);
        const float theta = start + twoPi * 4.4f * fi / samples;
        const float3 p{r * std::cos(theta), h, r * std::sin(theta)};
        if (i > 0) walked += distance(p, previous);
        previous = p;
        path.push_back({h, theta, walked});
    }
    const float spacing = walked / maxLamps;
    const float3 c = camera.position - base;
    const float towardsCamera = std::sqrt(c.x * c.x + c.z * c.z);
    float next = rng.range(0, spacing);
    for (const Sample& sample : path) {
        if (static_cast<int>(lamps.size()) >= maxLamps) break;
        // Waits for the first sample at or past the next lamp's distance. Each sample places at
        // most one lamp.
        if (!(next <= sample.s)) continue;
        const float k = rng.range(0.84f, 0.95f);
        const float dy = rng.range(-0.035f, 0.035f);
        const float size = rng.range(0.75f, 1.15f);
        const float r = k * crown(sample.h);
        const float cs = std::cos(sample.theta);
        const float sn = std::sin(sample.theta);
        lamps.push_back({base.x + r * cs, base.y + sample.h + dy, base.z + r * sn, size});
        // The cosine between the lamp's outward direction and the horizontal direction to the
        // camera: 1 in front, -1 behind the trunk.
        lampFacing.push_back((c.x * cs + c.z * sn) / towardsCamera);
        next += spacing * rng.range(0.8f, 1.2f);
    }
    // A little cap of snow on every lamp.
    for (const float4& lamp : lamps) {
        lumps.push_back({record(lamp.xyz(), 0), {0.011f, 0, 0, 0}, {0, 0, 0.011f, -0.016f}});
    }
}

void ChristmasTree::addBough(float y, float angle, float length, SplitMix64& rng) {
    const float L = length;
    const float j = rng.range(-0.03f, 0.03f);
    const float w = std::min(0.4f * L, 0.34f);
    // Sprays grow with the bough's area: a length of 1.22 m and a width of 0.34 m give 871, and 8
    // more are added below so that tiny boughs are not bare.
    const float wanted = 2100 * L * w;
    // Must come before the cast, as converting a float that int cannot hold is undefined. The
    // limit of an eighth of the range leaves room for 4 * n in the loop.
    if (!std::isfinite(wanted) || wanted < 0 || wanted > static_cast<float>(std::numeric_limits<int>::max() / 8)) {
        platform::fatal("A bough of the fir tree asked for an impossible number of sprays");
    }
    const int n = static_cast<int>(wanted) + 8;
    const float k = std::min(L / 1.22f, 1.0f);
    // How strongly the bough droops; long ones sag more. Height along it follows L * (0.1f - tf²),
    // so with t = 0.38 a bough of 1.22 m ends about 34 cm below its root.
    const float t = 0.16f + 0.22f * k + j;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    const float3 root{base.x + 0.03f * ca, base.y + y, base.z + 0.03f * sa};
    // The sine is held at zero where float rounding of π would make it a hair negative under the power.
    const auto halfWidth = [w](float f) {
        const float arch = std::max(std::sin(pi * std::min(1.12f * f, 1.0f)), 0.0f);
        return (1 - 0.25f * f) * w * (0.22f + 0.78f * std::pow(arch, 0.7f));
    };

    int placed = 0;
    // A candidate is kept with probability e / w, which puts more sprays where the bough is wide.
    // The cap of 4 * n bounds the loop, so a bough may end up with fewer than n.
    for (int drawn = 0; placed < n && drawn < 4 * n; ++drawn) {
        const float f = std::pow(rng.unit(), 0.85f);
        const float u = rng.unit();
        const float e = halfWidth(f);
        if (!(u <= e / w)) continue;
        ++placed;
        const float a = rng.unit();
        const float dy = rng.range(-0.025f, 0.02f);
        const float yaw = rng.range(-0.45f, 0.45f);
        const float pj = rng.range(-0.3f, 0.2f);
        const float l0 = rng.range(0.07f, 0.13f);
        const float hw = rng.range(0.02f, 0.03f);
        const float tau = rng.range(-0.9f, 0.9f);
        const float shade = rng.unit();

        const float side = e * (2 * a - 1);
        // The position across the bough, from -1 to 1 edge to edge; it fans the tufts outwards and
        // bends the edges down.
        const float E = side / std::max(e, 0.001f);
        const float heading = angle + yaw + 0.95f * E;
        // The arctangent is the slope of the droop curve at f, so tufts follow the bough: at the
        // tip with t = 0.38 it is about -33 degrees.
        const float pitch = pj + std::atan(0.1f - 2 * t * f) - 0.25f * E * E;
        const float3 d{std::cos(pitch) * std::cos(heading), std::sin(pitch), std::cos(pitch) * std::sin(heading)};
        const float l = (1 - 0.35f * f) * l0;
        const float3 centre{root.x + ca * L * f - sa * side, root.y + L * (0.1f * f - t * f * f) + dy - 0.32f * e * E * E,
                            root.z + sa * L * f + ca * side};
        // Steps back half a length so that the tuft is centred on its place.
        const float3 origin = centre - d * (l / 2);
        const Frame fr = frameOf(d);
        // The last scalar is greatest along the spine near the root, and is 0 at the tip and
        // beyond about 77% of the half width.
        sprays.push_back({record(origin, innerWeight(origin, base)), record(d * l, shade),
                          record((fr.s2 * std::sin(tau) + fr.s1 * std::cos(tau)) * hw,
                                 0.9f * std::max(1 - 1.3f * std::fabs(E), 0.0f) * (1 - f * f))});
    }

    // Lumps of snow along the top of the bough.
    float c = 0.1f + rng.range(0, 0.05f);
    // Moves on by 0.06 to 0.11 of the length each time, even when the 8% chance below leaves a gap
    // in the snow.
    while (c < 0.86f) {
        const float v = rng.range(0.8f, 1.15f);
        const float sd = rng.range(-0.22f, 0.22f);
        const float xl = rng.range(0.85f, 1.2f);
        const float yl = rng.range(0.8f, 1.1f);
        const float ec = halfWidth(c);
        const float side = sd * ec;
        const float F = (0.75f + 0.25f * k) * std::sin(pi * std::min(1.05f * c, 1.0f));
        const float thick = 0.04f + 0.04f * F;
        const float h = root.y + L * (0.1f * c - t * c * c) + 0.008f + 0.3f * v * thick;
        if (rng.unit() < 0.92f) {
            const float r = rng.unit();
            const float half = std::max(ec * (0.48f + 0.24f * F) * yl, 0.05f);
            const float3 centre{root.x + ca * L * c - sa * side, h, root.z + sa * L * c + ca * side};
            const float inner = innerWeight(centre, base);
            // Takes the same slope as the droop curve, so that the lump lies along the bough
            // instead of level.
            const float3 along = normalize(float3{ca, 0.1f - 2 * t * c, sa});
            lumps.push_back({record(centre, r), record(along * ((0.095f + 0.06f * F) * xl), inner),
                             record({-sa * half, 0, ca * half}, v * thick)});
        }
        c += 0.06f + 0.05f * rng.unit();
    }
}

} // namespace fernlow::scene
