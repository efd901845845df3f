#include "Scene/Pasture/Simulation.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

// The band of good depths, metres.
constexpr float nearBand = 11;
constexpr float farBand = 64;
// Nobody grazes closer than this to another sheep, metres.
constexpr float grazingRoom = 1.5f;
// The two seats of a two-person pair, whose sheep the flock gives a wider berth.
constexpr float pairBerth = 2;
constexpr float flockBerth = 1.05f;
// Only the nearest sheep ahead within this many metres bends a walker's way.
constexpr float lookAhead = 2.6f;
constexpr float pi = 3.14159265f;

bool isPairSeat(const Sheep& sheep) { return sheep.member == "daisy" || sheep.member == "iris"; }

// The room a walking or pushed sheep keeps from another: pasture sheep keep wider of the pair's two sheep.
float clearance(const Sheep& walker, const Sheep& other) {
    return !walker.member && isPairSeat(other) ? pairBerth : flockBerth;
}

bool standsIn(const Sheep& sheep) { return !sheep.popping && !sheep.sheltered && !sheep.dropAt; }

} // namespace

bool Simulation::isStandable(float2 p, float2 from) const {
    const float3 point = Terrain::point(p.x, p.y);
    const std::optional<Camera::Projection> projection = camera.project(point);
    if (!projection) {
        return false;
    }
    const float2 uv = projection->uv;
    if (!(uv.x > 0.03f && uv.x < 0.97f && uv.y < 0.93f)) {
        return false;
    }
    // A point hidden behind a rise of the ground is not one to stand on.
    const std::optional<float3> seen = camera.groundPoint(uv);
    if (!seen || distance(*seen, point) >= 1.5f) {
        return false;
    }
    const float depth = projection->depth;
    if (depth > nearBand && depth < farBand) {
        return true;
    }
    // Outside the band a sheep may step back towards it, never further out, and never nearer than 6 or farther than
    // 70 metres.
    const float fromDepth = dot(camera.forward, Terrain::point(from.x, from.y) - camera.position);
    if (depth < nearBand) {
        return depth >= std::max(fromDepth - 0.3f, 6.0f);
    }
    return depth <= std::min(fromDepth + 0.3f, 70.0f);
}

bool Simulation::canGraze(const Sheep& sheep, float2 p) const {
    if (!isStandable(p, sheep.pos) || guests().blocks(p)) {
        return false;
    }
    return std::ranges::none_of(flock_.sheep(), [&](const std::shared_ptr<Sheep>& other) {
        return other.get() != &sheep && distance(other->pos, p) < grazingRoom;
    });
}

std::optional<float2> Simulation::rejoinFlock(const Sheep& lamb) const {
    const Sheep* nearest = nullptr;
    float best = 7.5f;
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        if (s->skip.lamb || s->member || s->mode != Sheep::Mode::grazing || s->popping || s->spawn != 1) {
            continue;
        }
        const float d = distance(s->pos, lamb.pos);
        if (d < best) {
            best = d;
            nearest = s.get();
        }
    }
    // Near enough already, or nobody to go back to.
    if (!nearest || best <= 3.4f) {
        return std::nullopt;
    }
    const float2 f = nearest->pos + (lamb.pos - nearest->pos) * 1.65f / best;
    if (!isStandable(f, lamb.pos) || guests().blocks(f)) {
        return std::nullopt;
    }
    const bool crowded = std::ranges::any_of(flock_.sheep(), [&](const std::shared_ptr<Sheep>& s) {
        return s.get() != &lamb && distance(s->pos, f) < grazingRoom;
    });
    if (crowded) {
        return std::nullopt;
    }
    return f;
}

std::optional<float2> Simulation::walkingDirection(const Sheep& walker, float2 target, float distanceLeft) const {
    const float2 u = (target - walker.pos) / distanceLeft;
    const float2 n{-u.y, u.x};
    float best = lookAhead;
    float2 result = u;
    for (const std::shared_ptr<Sheep>& o : flock_.sheep()) {
        if (o.get() == &walker || !standsIn(*o)) {
            continue;
        }
        const float2 r = o->pos - walker.pos;
        const float a = dot(u, r);
        if (a <= 0) {
            continue; // behind: never in the way
        }
        const float c = clearance(walker, *o);
        // Someone already stands where the walker was going: it gives that spot up.
        const float taken = distance(o->pos, target);
        if (c == pairBerth ? (distanceLeft < 2.55f && taken < 2) : (distanceLeft < 1.6f && taken < 1.05f)) {
            return std::nullopt;
        }
        const float side = dot(n, r);
        const float reach = length(r);
        if (a < best && a < distanceLeft && std::fabs(side) < c + 0.16f && reach > 0.001f) {
            // Head along the tangent of a circle of the clearance around the other sheep, on the side away from it.
            const float w = std::min((c + 0.16f) / reach, 1.0f);
            const float s = side > 0 ? -w : w;
            const float k = std::sqrt(std::max(1 - w * w, 0.0f));
            const float2 b = r / reach;
            result = {k * b.x - s * b.y, s * b.x + k * b.y};
            best = a;
        }
    }
    return result;
}

float2 Simulation::steer(const Sheep& walker, float2 goal) const {
    const float2 a = goal - walker.pos;
    const float b = length(a);
    if (b <= 0.3f) {
        return goal;
    }
    const float2 u = a / b;
    const float2 n{-u.y, u.x};
    const Sheep* obstacle = nullptr;
    float nearest = 0;
    float obstacleSide = 0;
    for (const std::shared_ptr<Sheep>& o : flock_.sheep()) {
        if (o.get() == &walker || !o->member || o->popping) {
            continue;
        }
        const float2 r = o->pos - walker.pos;
        const float f = dot(u, r);
        const float s = dot(n, r);
        if (f > 0 && f < b && std::fabs(s) < 1.15f && (!obstacle || f < nearest)) {
            obstacle = o.get();
            nearest = f;
            obstacleSide = s;
        }
    }
    if (!obstacle) {
        return goal;
    }
    return obstacle->pos - n * 1.35f * (obstacleSide >= 0 ? 1.0f : -1.0f);
}

bool Simulation::shows(float2 p, float margin) const {
    if (!desktopShows_) {
        return true;
    }
    const std::optional<Camera::Projection> projection = camera.project(Terrain::point(p.x, p.y));
    if (!projection) {
        return false;
    }
    const float2 f = projection->uv * size;
    const float k = camera.widthFractionPerMetre(projection->depth) * size.x;
    // The feet, the back above them, and both flanks at the feet and at the back.
    const float up = f.y - 0.6f * k;
    const float side = margin * k;
    const float2 probes[] = {f, {f.x, up}, {f.x - side, f.y}, {f.x + side, f.y}, {f.x - side, up}, {f.x + side, up}};
    return std::all_of(std::begin(probes), std::end(probes), [this](float2 probe) { return desktopShows_(probe); });
}

std::optional<float2> Simulation::openMeadow(float2 near) const {
    std::optional<float2> spot;
    float spotDistance = 0;
    for (int i = 0; i <= 10; ++i) {
        const float v = 0.97f - 0.05f * static_cast<float>(i);
        for (int j = 0; j <= 16; ++j) {
            const float u = 0.06f + 0.055f * static_cast<float>(j);
            const std::optional<float3> g = camera.groundPoint({u, v});
            if (!g) {
                continue;
            }
            const float2 c{g->x, g->z};
            const float d = distance(c, near);
            if (spot && !(d < spotDistance)) {
                continue;
            }
            // The cheap tests first: the desktop probes are the costly ones.
            if (isStandable(c, near) && !guests().blocks(c) && shows(c, 1.1f)) {
                spot = c;
                spotDistance = d;
            }
        }
    }
    return spot;
}

void Simulation::run(Sheep& sheep) {
    // Each sheep has a side it prefers to veer to.
    const float side = sheep.seed < 0.5f ? 1.0f : -1.0f;
    for (int i = 0; i < 6; ++i) {
        const float u1 = rng.unit();
        const float u2 = rng.unit();
        const float turn = i >= 3 ? pi : 0.0f;
        const float angle = sheep.heading + turn + side * (u1 * 1.1f - 0.25f);
        const float reach = u2 * 2.5f + 2.5f;
        const float2 candidate = sheep.pos + float2{std::cos(angle), std::sin(angle)} * reach;
        if (isStandable(candidate, sheep.pos) && !guests().blocks(candidate)) {
            sheep.target = candidate;
            sheep.mode = Sheep::Mode::walking;
            sheep.errand.reset();
            return;
        }
    }
    sheep.timer = 0.3f;
}

void Simulation::lookUp(Sheep& sheep, float2 p) {
    sheep.mode = Sheep::Mode::alert;
    sheep.timer = rng.unit() + 1.2f;
    sheep.look = clamp((p.x - sheep.pos.x) / 3.0f, -1, 1);
    sheep.noticed = time;
}

} // namespace fernlow::scene
