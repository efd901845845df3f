/*
 * Turns the collie's state into a flat list of float4 draw records. moveFeet leaves the four paws
 * in feet, relative to the dog; skeleton derives hip, shoulder, head and gaze afresh from the
 * blended amounts such as sit, rest, low and gait, the stride and the clock; pose calls skeleton,
 * joins its joints to the stored paws with blobs and writes the records. Only moveFeet changes the
 * dog, so it has to run once position, heading and stride are settled and before pose, or the legs
 * would reach for paws measured from an old position.
 */
#include "SceneBase/Terrain.h"
#include "Scene/Sheepdog/Collie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The dog's body: paws stepping over the ground, the skeleton of hip, shoulder and head, and the fur blobs the
// renderer draws.

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float3 worldUp{0, 1, 0};
// A paw stays this close to its neutral point, and this far from the body's midline.
constexpr float pawReach = 0.266f;
constexpr float midlineGap = 0.058f;
// The paws' resting height above the ground: the pad's own thickness.
constexpr float padHeight = 0.042f;

// Rounds downward, so negative input also wraps to a phase: -0.25 becomes 0.75.
float fraction(float x) { return x - std::floor(x); }

// The second coordinate of a ground point is the world's z, so ground.y lands in z and the height
// goes between.
float3 lift(float2 ground, float y) { return {ground.x, y, ground.y}; }

// The fixed view tilt of every position and axis of the pose: about 4 degrees about x.
float3 tilt(float3 v) {
    constexpr float3 q{0.035f, 0, 0};
    constexpr float w = 0.99939f;
    // Rotates v by the unit quaternion (q, w) without building a matrix; lengths and right angles
    // survive, so unit axes stay unit.
    const float3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
}

// An ellipsoid on unit axes a1, a2 and a3; radii holds its half-sizes along them in that order.
struct FurBlob {
    float3 centre;
    float3 a1, a2, a3;
    float3 radii;
    Collie::Coat coat;
};

// A blob stretched between two points with an extra length e at both ends, oriented by the body's side.
FurBlob segment(float3 p, float3 q, float r2, float r3, float extra, Collie::Coat coat, float3 side) {
    const float3 d = q - p;
    const float l = length(d);
    // Points closer than 0.1 mm give no usable direction, so the blob stands upright instead of
    // dividing by almost zero.
    const float3 a1 = l > 0.0001f ? d / l : worldUp;
    float3 a2 = side - a1 * dot(side, a1);
    // A bone running along side leaves nothing to normalise here; crossing it with worldUp gives
    // another perpendicular.
    a2 = length(a2) > 0.0001f ? normalize(a2) : normalize(cross(worldUp, a1));
    // The first radius is a half-length: points 0.4 m apart with an extra of 0.1 give 0.3.
    return {(p + q) * 0.5f, a1, a2, cross(a1, a2), {l / 2 + extra, r2, r3}, coat};
}

FurBlob ellipsoid(float3 centre, const Collie::Axes& axes, float3 radii, Collie::Coat coat) {
    return {centre, axes.forward, axes.up, axes.side, radii, coat};
}

Collie::Axes rotated(const Collie::Axes& a, float nod, float roll) {
    Collie::Axes out;
    // A nod about the side axis lifts the nose for positive angles; a roll about the new forward axis tips the top
    // of the head toward the side axis.
    const float3 forward = a.forward * std::cos(nod) + a.up * std::sin(nod);
    // Reads a.forward, not the nodded forward above: both columns must turn from the same old pair
    // to stay perpendicular.
    const float3 up = a.up * std::cos(nod) - a.forward * std::sin(nod);
    out.forward = forward;
    out.up = up * std::cos(roll) + a.side * std::sin(roll);
    out.side = a.side * std::cos(roll) - up * std::sin(roll);
    return out;
}

} // namespace

// The result is 0 at offset zero, which matches the origin of every other y in the body.
float Collie::groundRise(float2 offset) const {
    return Terrain::height(position.x + offset.x, position.y + offset.y) - Terrain::height(position.x, position.y);
}

void Collie::moveFeet(float dt, float turn, float travel) {
    const float2 f{std::cos(heading), std::sin(heading)};
    const float2 s{-std::sin(heading), std::cos(heading)};
    // Stepping fades as the dog settles: sit + rest of about 0.59 brings it to zero whatever the
    // gait.
    const float walk = std::min(1.15f * gait, 1.0f) * (1 - std::min(1.7f * (sit + rest), 1.0f));
    const float v = travel / std::max(dt, 0.0001f);
    // The share of a cycle a paw stays planted: 0.64 at a walk, 0.507 at a full trot.
    const float stance = 0.64f - 0.133f * trot;
    const float cycle = cycleLength();
    const float reach = cycle * stance / 2;
    // Scales a paw's velocity to a direction of roughly unit length. The floor of 0.55 shortens
    // the steps at low speed and avoids dividing by zero when the dog stands.
    const float normaliser = std::max(v + 0.255f * std::abs(turn), 0.55f);

    for (int i = 0; i < 4; ++i) {
        Foot& foot = feet[static_cast<std::size_t>(i)];
        const bool front = i < 2;
        const float k = i % 2 == 1 ? 1.0f : -1.0f;
        const float along = front ? 0.224f - 0.073f * sit + 0.32f * rest + 0.168f * low
                                  : -0.292f + 0.23f * sit + 0.197f * rest - 0.059f * low;
        const float across = front ? 0.091f + 0.013f * sit : 0.099f + 0.025f * sit;
        const float2 neutral = position + f * along + s * (k * across);
        // At a walk the paws start at 0, 0.5, 0.22 and 0.72 of the cycle, one after another. At a
        // full trot the hind offset becomes 0.5, so the diagonal pairs 0 and 3, 1 and 2 move
        // together.
        const float phase = fraction(stride + (k > 0 ? 0.5f : 0.0f) + (front ? 0.0f : 0.22f + 0.28f * trot));
        // Stays 0 through the stance and runs to 1 over the swing: at a walk, phase 0.82 gives
        // 0.18 / 0.36 = 0.5.
        const float progress = std::max((phase - stance) / (1 - stance), 0.0f);

        float2 paw = neutral;
        float raise = 0;
        float swing = 0;
        // Nearly still: forgetting both world points makes the next walk start from the neutral
        // stance instead of an old print.
        if (walk < 0.025f) {
            foot.support.reset();
            foot.liftOff.reset();
        } else {
            const float2 r = neutral - position;
            // The body's velocity at this paw, forward speed plus rotation about the dog, so inner
            // and outer paws step differently in a curve.
            const float2 u = (f * v + float2{-turn * r.y, turn * r.x}) / normaliser;
            if (phase < stance) {
                // Planted once and then kept in world coordinates, so the body passes over a still
                // paw. At phase 0 the point equals the swing's target below, so landing causes no
                // jump; a walk that begins mid-stance plants nearer neutral.
                if (!foot.support) foot.support = neutral + u * (walk * stance * (0.5f - phase / stance) * cycle);
                paw = *foot.support;
                // Copied on each stance step, so the coming swing starts exactly where the paw
                // last stood.
                foot.liftOff = foot.support;
            } else {
                const float2 from = foot.liftOff ? *foot.liftOff : neutral - u * (reach * walk);
                const float2 to = neutral + u * (reach * walk);
                paw = mix(from, to, smoothstep(progress));
                foot.support.reset();
            }
            // The order matters: the offset is eased by walk, then limited to pawReach, and the
            // midline push comes last so that the limit cannot undo it.
            float2 offset = (paw - neutral) * walk;
            const float far = length(offset);
            if (far > pawReach) offset = offset * (pawReach / far);
            // A front paw 0.091 m out that drifts 0.05 m inward is 0.041 m from the midline, so it
            // is pushed 0.017 m back to the gap of 0.058.
            const float push = std::max(midlineGap - across - k * dot(s, offset), 0.0f);
            offset += s * (k * push);
            paw = neutral + offset;
            // Squared below for the height, which gives the paw no vertical speed at lift-off and
            // landing; swing keeps the plain sine.
            const float arc = std::sin(pi * progress);
            raise = (front ? 0.113f : 0.086f) * walk * arc * arc * (1 + 0.22f * trot - 0.44f * low);
            swing = walk * arc;
        }
        const float2 rel = paw - position;
        // pose subtracts the same ground rise and padHeight to recover raise, so both places must
        // change together.
        foot.point = {rel.x, groundRise(rel) + padHeight + raise, rel.y};
        foot.swing = swing;
    }
}

Collie::Skeleton Collie::skeleton() const {
    const float t = static_cast<float>(clock);
    // One unit of stride is a full gait cycle, so the bounce runs twice per cycle and the sway, on
    // phi / 2, once.
    const float phi = 4 * pi * stride;
    const float2 f{std::cos(heading), std::sin(heading)};
    const float2 s{-std::sin(heading), std::cos(heading)};
    const float2 look{std::cos(face), std::sin(face)};

    const float breath = (0.004f + 0.002f * rest) * std::sin(2.7f * t);
    const float bounce = (0.009f + 0.014f * trot) * gait * std::sin(phi - 0.75f);
    const float sway = 0.012f * gait * std::sin(phi / 2);

    Skeleton out;
    // Hip and shoulder sway to opposite sides, which bends the body a little with each step.
    const float2 hip = f * (-0.245f + 0.063f * sit) - s * sway;
    const float hipY = 0.463f - 0.278f * sit - 0.292f * rest - 0.065f * low + 0.7f * bounce + 0.78f * groundRise(hip);
    const float2 shoulder = f * (0.203f - 0.109f * sit + 0.041f * low) + s * sway;
    const float shoulderY =
        0.48f - 0.016f * sit - 0.297f * rest - 0.184f * low + bounce + breath + 0.78f * groundRise(shoulder);
    // Follows the gaze only in part. Even with the dog looking straight back, 0.36 of the heading
    // remains, so there is always a direction to normalise.
    const float2 d = normalize(f * 0.68f + look * 0.32f);
    const float2 head =
        shoulder + d * (0.158f - 0.107f * sit + 0.091f * rest + 0.139f * low + 0.047f * gait * (1 - low));
    float headY = shoulderY + 0.192f + 0.046f * sit - 0.183f * rest - 0.232f * low + 0.037f * happy -
                  0.064f * gait * (1 - low) - 0.56f * bounce + breath;
    // Keeps the head clear of rising ground 0.19 m ahead along the gaze, not merely of the ground
    // beneath it.
    headY = std::max(headY, groundRise(head + look * 0.19f) + 0.197f + 0.028f * low);
    // Comes after the ground floor and so overrides it: a deeply crouched dog holds its head below
    // its shoulders.
    if (low > 0.84f) headY = std::min(headY, shoulderY - 0.011f);

    out.hip = lift(hip, hipY);
    out.shoulder = lift(shoulder, shoulderY);
    out.head = lift(head, headY);
    out.body = {{f.x, 0, f.y}, worldUp, {s.x, 0, s.y}};
    // Level and built from face, not heading, so the head can turn apart from the body; nod and
    // roll are then applied to it.
    const Axes facing{{look.x, 0, look.y}, worldUp, {-look.y, 0, look.x}};
    const float nod = 0.091f * happy + 0.056f * sit - 0.019f - 0.086f * low - 0.101f * rest +
                      0.02f * gait * std::sin(phi - 1);
    const float roll =
        0.073f * rest + 0.126f * sit * std::sin(1.47f * t) + happy * (0.219f + 0.039f * std::sin(3 * t));
    out.gaze = rotated(facing, nod, roll);
    out.gaitLift = bounce;
    return out;
}

std::vector<float4> Collie::pose(float4 place, float4 depth, float3 tint) const {
    using enum Coat;
    const Skeleton k = skeleton();
    const float t = static_cast<float>(clock);
    const float phi = 4 * pi * stride;
    const float3 fwd = k.body.forward;
    const float3 side = k.body.side;

    std::vector<FurBlob> blobs;
    // Ten body blobs, five per leg and seven in the tail make 37; adding or removing one means
    // changing blobCount to keep this reserve exact.
    blobs.reserve(blobCount);
    auto add = [&](float3 p, float3 q, float extra, float r2, float r3, Coat coat) {
        blobs.push_back(segment(p, q, r2, r3, extra, coat, side));
    };
    const float3 throat = k.shoulder + (k.head - k.shoulder) * 0.45f;
    const float3 bibFoot = k.shoulder + fwd * 0.095f - worldUp * (0.112f - 0.091f * rest - 0.065f * low);

    add(k.hip, k.shoulder, 0.17388f, 0.161f, 0.15456f, ink);
    add(k.hip + (k.shoulder - k.hip) * 0.38f - worldUp * 0.029f, k.shoulder - worldUp * 0.023f, 0.174f, 0.174f,
        0.1653f, ink);
    blobs.push_back(ellipsoid(k.hip, k.body, {0.167f, 0.155f, 0.152f}, ink));
    add(k.head - k.gaze.forward * 0.054f - worldUp * 0.064f, k.shoulder - fwd * 0.052f, 0.11165f, 0.145f, 0.1566f,
        cream);
    add(throat, bibFoot, 0.0945f, 0.15f, 0.153f, bib);
    for (float sign : {-1.0f, 1.0f}) {
        const float3 sideways = side * sign;
        add(bibFoot + sideways * 0.103f - fwd * 0.026f, throat + sideways * 0.066f, 0.07476f, 0.084f, 0.084f, lock);
        add(k.shoulder + sideways * 0.096f - fwd * 0.038f, throat + worldUp * 0.018f + sideways * 0.06f, 0.0721f,
            0.103f, 0.103f, bib);
    }
    add(throat + fwd * 0.054f, bibFoot + fwd * 0.03f - worldUp * 0.065f, 0.05044f, 0.097f, 0.097f, lock);

    for (int i = 0; i < 4; ++i) {
        const Foot& foot = feet[static_cast<std::size_t>(i)];
        const bool front = i < 2;
        const float sign = i % 2 == 1 ? 1.0f : -1.0f;
        const float3 paw = foot.point;
        // Leg lengths are not fixed: top follows the skeleton and paw the ground, and the blobs
        // between them stretch to fit.
        const float3 top = (front ? k.shoulder : k.hip) + side * (0.091f * sign);
        if (front) {
            const float3 elbow = top - fwd * (0.049f + 0.069f * low + 0.036f * foot.swing) -
                                 worldUp * (0.174f - 0.06f * rest - 0.03f * low);
            const float3 wrist =
                paw - fwd * (0.021f + 0.084f * rest + 0.059f * foot.swing) + worldUp * (0.087f - 0.07f * rest);
            add(top, elbow, 0.07725f, 0.075f, 0.06825f, cream);
            add(elbow, wrist, 0.0356f, 0.04f, 0.04f, cream);
            add(wrist, paw, 0.0297f, 0.033f, 0.033f, cream);
            add(elbow + worldUp * 0.024f, elbow - fwd * 0.073f - worldUp * 0.073f, 0.0259f, 0.037f, 0.037f, lock);
        } else {
            const float3 knee = top + fwd * (0.097f + 0.052f * sit + 0.033f * foot.swing) -
                                worldUp * (0.145f - 0.11f * sit - 0.09f * rest);
            const float3 hock = paw - fwd * (0.065f + 0.114f * sit + 0.104f * rest) +
                                worldUp * (0.124f - 0.093f * sit - 0.093f * rest);
            add(top - fwd * 0.035f, knee, 0.10908f, 0.108f, 0.09396f, thigh);
            add(knee, hock, 0.05922f, 0.063f, 0.063f, ink);
            add(top - fwd * 0.072f, hock - fwd * 0.036f, 0.03995f, 0.085f, 0.0748f, thigh);
            add(hock, paw, 0.0374f, 0.034f, 0.034f, boot);
        }
        blobs.push_back(ellipsoid(paw + fwd * 0.021f, k.body, {0.064f, 0.035f, 0.04f}, toes));
    }

    float3 point = k.hip - fwd * 0.083f + worldUp * 0.048f;
    for (int j = 1; j <= 7; ++j) {
        const float r = static_cast<float>(j) / 7;
        // The wave lags by 1.55 r and grows with r, so it travels from root to tip. Rest stills
        // it, while rest and sit curl the tail to one side.
        const float yaw = heading + pi +
                          r * ((0.285f + 0.94f * happy) * std::sin(wag - 1.55f * r) * (1 - rest) * (1 - 0.65f * low) -
                               1.08f * (rest + sit));
        // The squared term bends the tail upward along its length: from about -0.96 at the first
        // joint to 0.22 at the tip, before mood and sway.
        const float pitch = 0.77f * happy + 1.2f * r * r - 0.98f + 0.124f * (1 - rest) * std::sin(3.5f * t) - 0.17f * low;
        float3 next =
            point + float3{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)} * 0.092f;
        // Raised before the blob is added, so the next joint also starts from the corrected point
        // and the chain stays joined.
        next.y = std::max(next.y, groundRise(next.xz()) + 0.075f);
        const float w = 0.049f + 0.036f * std::sin(pi * r) - 0.025f * r * r;
        add(point, next, 1.32f * w, w, 0.81f * w, j <= 5 ? brush : cream);
        point = next;
    }

    std::vector<float4> out;
    out.reserve(poseHeader + recordsPerBlob * blobs.size());
    out.push_back(place);
    out.push_back(depth);
    const float blinkAt = std::fmod(t, 4.7f);
    // The lesser of a rising and a falling ramp: the blink starts at 2.29 s of each 4.7 s, is full
    // from about 2.37 to 2.395 and ends at 2.52.
    const float blink = std::min(std::max(8 * (2.52f - blinkAt), 0.0f), clamp(13 * (blinkAt - 2.29f), 0, 1));
    out.push_back(makeFloat4(tint, std::max(rest, smoothstep(blink))));
    const float q = clamp(0.46f + 1.25f * std::sin(1.16f * t), 0, 1);
    const float effort = std::max(gait * (0.36f + 0.53f * trot), sit * (0.015f + 0.83f * q * q * (3 - 2 * q)));
    const float pant = (1 - low) * (1 - rest) * std::max(happy, effort) * (0.917f + 0.073f * std::sin(6.6f * t));
    out.push_back({static_cast<float>(blobs.size()), rest, happy, pant});
    // The bounds sit before the blobs in the list but are known only after them, so their place is
    // remembered and widen fills them in.
    const std::size_t boundsAt = out.size();
    // The box starts inside out, so the first widening sets real limits; widen leaves both w
    // values alone.
    out.push_back({2, 2, 2, std::sin(face)});
    out.push_back({-2, -2, -2, k.gaitLift});
    auto widen = [&](float3 lo, float3 hi) {
        float4& mn = out[boundsAt];
        float4& mx = out[boundsAt + 1];
        mn = {std::min(mn.x, lo.x), std::min(mn.y, lo.y), std::min(mn.z, lo.z), mn.w};
        mx = {std::max(mx.x, hi.x), std::max(mx.y, hi.y), std::max(mx.z, hi.z), mx.w};
    };

    for (const Foot& foot : feet) {
        const float ground = groundRise(foot.point.xz());
        const float3 under = tilt({foot.point.x, ground, foot.point.z});
        // The paw's height above its planted height. Contact falls from 1 at the ground to 0 at
        // 0.125 m.
        const float h = foot.point.y - ground - padHeight;
        const float contact = h < 0 ? 1.0f : 1 - std::min(8 * h, 1.0f);
        out.push_back({under.x, under.y, contact, 0});
    }
    const float3 head = tilt(k.head);
    out.push_back(makeFloat4(head, 0.77f * rest + 0.57f * low + 0.35f * gait));
    const float beat = gait * std::sin(phi - 1.38f);
    const float ears = 0.15f * happy + 0.12f * std::max(std::sin(1.9f * t), 0.0f) * std::max(std::sin(4.1f * t), 0.0f);
    out.push_back(makeFloat4(tilt(k.gaze.forward), 0.09f * beat + ears));
    out.push_back(makeFloat4(tilt(k.gaze.up), 0.08f * beat + 0.41f * ears + 0.038f * std::sin(2.2f * t)));
    out.push_back(makeFloat4(tilt(k.gaze.side), std::sin(6.6f * t)));

    for (const FurBlob& blob : blobs) {
        const float3 c = tilt(blob.centre);
        const float3 a1 = tilt(blob.a1);
        const float3 a2 = tilt(blob.a2);
        const float3 a3 = tilt(blob.a3);
        const float3 r = blob.radii;
        auto extent = [&](float x1, float x2, float x3) {
            return std::sqrt(r.x * x1 * r.x * x1 + r.y * x2 * r.y * x2 + r.z * x3 * r.z * x3);
        };
        // The exact half-size of a rotated ellipsoid along each world axis, needed for a box that
        // encloses the fur.
        const float3 e{extent(a1.x, a2.x, a3.x), extent(a1.y, a2.y, a3.y), extent(a1.z, a2.z, a3.z)};
        out.push_back(makeFloat4(c, static_cast<float>(blob.coat)));
        // Dividing each axis by its radius lets three dot products map an offset from the centre
        // into a unit sphere, where length 1 is the surface.
        out.push_back(makeFloat4(a1 / r.x, e.x));
        out.push_back(makeFloat4(a2 / r.y, e.y));
        out.push_back(makeFloat4(a3 / r.z, std::min({r.x, r.y, r.z})));
        widen(c - e, c + e);
    }
    // The head has no blob of its own, so its room in the bounds is added by hand.
    widen(head - float3{0.324f, 0.3f, 0.324f}, head + float3{0.324f, 0.3f, 0.324f});
    return out;
}

} // namespace fernlow::scene
