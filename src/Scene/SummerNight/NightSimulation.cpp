/*
 * Builds the night's starting state and answers geometric questions about it. The constructor
 * measures the land through the camera and terrain, places the moon, then fills the sky and the
 * meadow. The silhouette it stores feeds landTop, on which isSky and skySpot rest, while isFlyable
 * and airPoint test world positions against the terrain. Picking and outlines work in scene
 * points, projecting fireflies through the camera and using star positions directly.
 */
#include "Scene/SummerNight/NightSimulation.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::scene {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr std::uint64_t nightSalt = 0x5EEDF1EF;

} // namespace

// The order matters: skySpot reads the silhouette and the moon, so both must be ready before the
// first star. Every random draw comes from the one generator, so adding, removing or reordering
// draws changes the whole night for a given seed.
NightSimulation::NightSimulation(float2 size, const Theme& theme, std::uint64_t seed)
    : size(size), camera(Camera::scene(size.x / size.y, theme)), theme(theme), rng(seed ^ nightSalt) {
    // The sky reaches down to the highest point of the near land across the view.
    float m = 1;
    for (int i = 0; i <= 40 && m > 0; ++i) {
        const float x = static_cast<float>(i) / 40.0f;
        // Each column is scanned from the top down, and only as far as the highest land found so
        // far. If one column hits at 0.40, the next looks only above that, and the limit ends at
        // 0.37 after the margin.
        for (float v = 0; v < m; v += 0.01f) {
            if (Terrain::raycast(camera.position, camera.ray({x, v}), 170)) {
                m = v;
                break;
            }
        }
    }
    // With no land in range the limit stays at 0.97; the clamp covers land that reaches the top.
    skyLimit = std::max(m - 0.03f, 0.0f);

    // The land's silhouette: the steepest rise seen along each column, out to the far hills.
    for (int j = 0; j <= 48; ++j) {
        const float3 ray = camera.ray({static_cast<float>(j) / 48.0f, 0.5f});
        const float2 d = normalize(float2{ray.x, ray.z});
        float slope = -1;
        // Steps grow by 3%, from a few centimetres near the camera to about 80 m at the far end,
        // so some 250 samples cover the whole distance with detail in proportion to range.
        for (float r = 1.5f; r < 2750; r *= 1.03f) {
            const float rise = Terrain::height(camera.position.x + r * d.x, camera.position.z + r * d.y) -
                               camera.position.y;
            slope = std::max(slope, rise / r);
        }
        // The floor keeps the line at least about 3.5 degrees above the horizontal, even where the
        // terrain samples stay lower.
        const float s = std::max(slope, 0.062f);
        const std::optional<Camera::Projection> edge =
            camera.project(camera.position + 1000 * normalize(float3{d.x, s, d.y}));
        landLine[static_cast<std::size_t>(j)] = size.y * (edge ? edge->uv.y : 0.5f);
    }

    const float3 moonDirection = theme.moonDir.value_or(theme.sunDir);
    // Without a radius or a projection the centre stays empty, and the sky tests skip the moon.
    if (theme.moonRadius > 0) {
        if (const auto moon = camera.project(camera.position + 1000 * moonDirection)) {
            moonCentre = size * moon->uv;
            // The view height spans twice the tangent of half the field of view, so a radius of
            // 0.02 with a tangent of 0.5 covers 20 points in a view 1000 high.
            moonRadius = size.y * theme.moonRadius / (2 * camera.tanHalfFovY);
        }
    }

    nextMeteor = rng.range(20, 60);

    // The count follows the aspect ratio: 16:9 gives 27, and narrow views still get 10.
    const int starCount = std::max(static_cast<int>(std::lround(size.x / size.y * 15)), 10);
    for (int i = 0; i < starCount; ++i) {
        Star star;
        star.pos = skySpot(std::nullopt);
        star.mag = rng.range(0.55f, 1);
        // About one star in five is brighter, up to 1.6; the frame gives extra glow to those above
        // 1.05.
        if (rng.unit() < 0.2f) star.mag += rng.range(0.3f, 0.6f);
        star.tint = starTint();
        star.twinkle = {rng.range(0, twoPi), rng.range(0, twoPi)};
        star.rate = rng.range(0.6f, 1.6f);
        star.id = ++nextID;
        stars.push_back(star);
    }

    // Fourteen is a goal, not a promise: after 600 attempts the meadow keeps what it has.
    for (int attempt = 0; attempt < 600 && fireflies.size() < 14; ++attempt) {
        for (int candidate = 0; candidate < 12; ++candidate) {
            const float2 uv{rng.range(0.04f, 0.96f), rng.range(0.44f, 0.95f)};
            const std::optional<float3> ground = camera.groundPoint(uv);
            if (!ground) continue;
            const float along = dot(camera.forward, *ground - camera.position);
            if (!(along >= 4 && along <= 36)) continue;
            float3 p = *ground;
            p.y += rng.range(0.25f, 1.3f);
            if (!isFlyable(p)) continue;
            const bool crowded = std::any_of(fireflies.begin(), fireflies.end(),
                                             [&](const Firefly& f) { return distance(f.pos, p) < 1.2f; });
            // The early birth time makes these fireflies clickable at once, since hitTest ignores
            // any younger than half a second. A crowded spot still ends the attempt, so each
            // attempt adds one firefly at most.
            if (!crowded) fireflies.push_back(makeFirefly(p, -100));
            break;
        }
    }
}

// Reports motion beyond the calm background: twinkling stars and unhurried fireflies do not count,
// but a star still fading in does.
bool NightSimulation::isLively() const {
    if (dragging || !sparks.empty() || !meteors.empty() || cursorStir > 0.03f) return true;
    if (std::any_of(fireflies.begin(), fireflies.end(),
                    [](const Firefly& f) { return f.hurry > 0 || f.flash > 0.05f; })) {
        return true;
    }
    return std::any_of(stars.begin(), stars.end(), [](const Star& s) { return s.born < 1; });
}

std::string NightSimulation::summary() const {
    return "stars=" + std::to_string(stars.size()) + " fireflies=" + std::to_string(fireflies.size()) +
           " sparks=" + std::to_string(sparks.size());
}

void NightSimulation::pointerMoved(std::optional<float2> to) {
    cursor = to;
    // During a drag the hover target stays as it was while the cursor keeps following the pointer.
    if (dragging) return;
    hovered = to ? hitTest(*to) : std::nullopt;
}

float NightSimulation::landTop(float x) const {
    const float f = clamp(x / size.x, 0, 1) * 48;
    // Capping at 47 keeps the upper neighbour inside the array: at the right edge f is 48, so k is
    // 47 with a fraction of 1, which gives exactly the last sample.
    const int k = std::min(static_cast<int>(f), 47);
    const float lo = landLine[static_cast<std::size_t>(k)];
    const float hi = landLine[static_cast<std::size_t>(k + 1)];
    return lo + (f - static_cast<float>(k)) * (hi - lo);
}

bool NightSimulation::isSky(float2 p) const {
    const float u = unitLength();
    // Smaller y is higher on the screen, so the point must lie below the top margin and above the
    // land.
    if (!(p.y > 2.5f * u && p.y < landTop(p.x) - 3 * u && p.x > 1.5f * u && p.x < size.x - 1.5f * u)) return false;
    return !moonCentre || distance(p, *moonCentre) >= 2 * u + moonRadius;
}

float2 NightSimulation::skySpot(std::optional<float> x0) {
    const float u = unitLength();
    for (int attempt = 0; attempt < 48; ++attempt) {
        const float x = x0 ? clamp(*x0 + rng.range(-14, 14) * u, 4 * u, size.x - 4 * u) : rng.range(0.03f, 0.97f) * size.x;
        const float bottom = landTop(x) - 5 * u;
        // Skips columns with no more than two units of sky between the top margin and the land.
        if (!(4 * u + 2 * u < bottom)) continue;
        // More stars high up.
        const float y = 4 * u + (bottom - 4 * u) * std::pow(rng.unit(), 1.25f);
        const float2 p{x, y};
        if (moonCentre && distance(p, *moonCentre) < moonRadius + 6 * u) continue;
        // The last 12 attempts drop the spacing between stars, so a full sky still finds a place;
        // the land and moon tests stay.
        if (attempt <= 35 &&
            std::any_of(stars.begin(), stars.end(), [&](const Star& s) { return distance(s.pos, p) < 6.5f * u; })) {
            continue;
        }
        return p;
    }
    // The last resort, near the top centre, is checked against neither land, moon nor other stars.
    return {0.5f * size.x, 6 * u};
}

float3 NightSimulation::starTint() {
    const float pick = rng.unit();
    if (pick < 0.14f) return {1.0f, 0.92f, 0.8f};
    if (pick < 0.4f) return {0.8f, 0.88f, 1.0f};
    return theme.starColor;
}

// Only builds the firefly and takes the next id; the caller adds it to the list. Its goal starts
// at its own position, so it has nowhere to go yet.
NightSimulation::Firefly NightSimulation::makeFirefly(float3 at, double born) {
    Firefly f;
    f.id = ++nextID;
    f.pos = at;
    f.goal = at;
    f.born = born;
    f.seed = rng.unit();
    f.cycle = rng.range(0, 4);
    f.period = rng.range(2.4f, 5.6f);
    f.lift = std::max(at.y - Terrain::height(at.x, at.z), 0.2f);
    const float a = rng.range(0, 6.28f);
    const float b = rng.range(0, 6.28f);
    const float c = rng.range(0, 6.28f);
    f.wobble = {a, b, c};
    return f;
}

// Checks the cheap screen and depth limits first, then casts a ray from the camera to the point to
// see whether land is in the way.
bool NightSimulation::isFlyable(float3 p) const {
    const std::optional<Camera::Projection> seen = camera.project(p);
    if (!seen) return false;
    if (!(seen->uv.x > 0.03f && seen->uv.x < 0.97f && seen->uv.y > 0.06f && seen->uv.y < 0.96f &&
          seen->depth > 3.2f && seen->depth < 46)) {
        return false;
    }
    const float reach = distance(p, camera.position);
    const std::optional<float3> hit = Terrain::raycast(camera.position, normalize(p - camera.position), reach);
    // Land within 0.6 m of the point does not count as hiding it: for a point 20 m away, a hit at
    // 19.5 m passes and one at 19 m fails.
    return !hit || distance(*hit, camera.position) >= reach - 0.6f;
}

// Bisects the line from camera to ground, so the result appears at the same place on screen as the
// ground point. From 10 m above flat ground with a lift of 1, it settles nine tenths of the way
// along.
float3 NightSimulation::airPoint(float3 ground, float lift) const {
    const float3 c = camera.position;
    auto heightAt = [&](float k) {
        const float3 q = c + k * (ground - c);
        return q.y - Terrain::height(q.x, q.z);
    };
    // When the air near the camera is already no higher than the lift, there is nothing to bisect,
    // and the point goes straight above the ground instead.
    if (heightAt(0.05f) <= lift) return ground + float3{0, lift, 0};
    float lo = 0.05f;
    float hi = 1;
    for (int i = 0; i < 20; ++i) {
        const float mid = 0.5f * (lo + hi);
        // The near end stays above the lift throughout, so returning it never gives a point lower
        // than asked.
        if (heightAt(mid) > lift) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return c + lo * (ground - c);
}

float2 NightSimulation::fireflyLookAt(float depth) const {
    const float P = size.x * camera.widthFractionPerMetre(depth);
    return {std::max(0.55f, 0.014f * P), std::max(2.2f, 0.11f * P)};
}

// Fireflies win over stars, and among fireflies under the pointer the one nearest the camera wins,
// even if another is closer to the pointer.
std::optional<HitTarget> NightSimulation::hitTest(float2 point) const {
    const Firefly* best = nullptr;
    float bestDepth = std::numeric_limits<float>::infinity();
    for (const Firefly& f : fireflies) {
        if (!(time - f.born > 0.5)) continue;
        const std::optional<Camera::Projection> seen = camera.project(f.pos);
        if (!seen) continue;
        const float z = seen->depth;
        // The reach follows the glow or its blur, whichever is larger, but is at least 15 points
        // so distant fireflies can still be hit.
        const float r = std::max({0.9f * std::max(size.x * camera.widthFractionPerMetre(z) * 0.11f, 2.2f),
                                  size.x * 1.1f * camera.cocFraction(z), 15.0f});
        if (distance(size * seen->uv, point) <= r && z < bestDepth) {
            best = &f;
            bestDepth = z;
        }
    }
    if (best) return HitTarget::firefly(best->id);

    const Star* nearest = nullptr;
    float nearestDistance = 14;
    for (const Star& s : stars) {
        if (!(s.born > 0.6f)) continue;
        const float d = distance(s.pos, point);
        // A star at exactly 14 points still counts, but a later one must be strictly closer, so
        // ties keep the earlier star.
        if (d <= nearestDistance && (!nearest || d < nearestDistance)) {
            nearest = &s;
            nearestDistance = d;
        }
    }
    if (nearest) return HitTarget::star(nearest->id);
    return std::nullopt;
}

std::optional<ScreenRect> NightSimulation::rect(HitTarget target) const {
    if (target.kind() == HitTarget::Kind::firefly) {
        for (const Firefly& f : fireflies) {
            if (f.id != target.payload()) continue;
            const std::optional<Camera::Projection> seen = camera.project(f.pos);
            if (!seen) return std::nullopt;
            const float z = seen->depth;
            // Each term is at least as large as its counterpart in hitTest, so the box encloses
            // the area that responds to the pointer.
            const float h = std::max({std::max(size.x * camera.widthFractionPerMetre(z) * 0.11f, 2.2f),
                                      size.x * 1.2f * camera.cocFraction(z), 17.0f});
            const float2 c = size * seen->uv;
            return ScreenRect{c - float2{h, h}, c + float2{h, h}};
        }
        return std::nullopt;
    }
    if (target.kind() == HitTarget::Kind::star) {
        if (const Star* s = star(target.payload())) return ScreenRect{s->pos - float2{16, 16}, s->pos + float2{16, 16}};
    }
    return std::nullopt;
}

// Returns a pointer into the stars vector, or null when the id is gone. Adding or removing stars
// can invalidate it, so look it up again afterwards instead of keeping it.
NightSimulation::Star* NightSimulation::star(int id) {
    for (Star& s : stars) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

const NightSimulation::Star* NightSimulation::star(int id) const {
    for (const Star& s : stars) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

// A born value below 1 starts the fade and flare; 1 shows the star at once. The append may move
// the vector, so pointers obtained from star() before this call must not be used after it.
void NightSimulation::addStar(float2 at, float mag, float3 tint, float born) {
    Star s;
    s.id = ++nextID;
    s.pos = at;
    s.mag = mag;
    s.tint = tint;
    s.twinkle.x = rng.range(0, twoPi);
    s.twinkle.y = rng.range(0, twoPi);
    s.rate = rng.range(0.6f, 1.6f);
    s.born = born;
    stars.push_back(s);
}

} // namespace fernlow::scene
