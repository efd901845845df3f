/*
 * Turns files dragged over the meadow into grass presses, wakes, petals and news for the scene.
 * The calls lifted, carried and dropped take screen points, place projects them onto the ground,
 * and step moves everything on by dt. News gathers in lifted, dropped and step until takeNews
 * empties it, while fill and sprites only read the state for drawing. Marks stay in order of
 * arrival, oldest first, which lifted, dropped, kept and fill rely on. A mark whose file has left
 * stays listed until its grass has settled.
 */
#include "Scene/Guests/Guests.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fernlow::scene {

namespace {

// Files are pressed into the grass only between these depths (metres); nearer or farther ground takes no file.
constexpr float nearestFile = 2.5f;
constexpr float farthestFile = 120;
// Sheep walk over to look only at files whose foot lies between these depths.
constexpr float nearestVisit = 14;
constexpr float farthestVisit = 64;
// A petal fades in over this long and out over the last part of its life, seconds.
constexpr float petalFadeIn = 0.06f;
constexpr float petalFadeOut = 0.45f;

frame::float4 lanes(float a, float b, float c, float d) { return {a, b, c, d}; }

} // namespace

Guests::Guests(float2 size, const Camera& camera, std::uint64_t seed)
    : size(size), camera(camera), rng(seed ^ seedMix) {}

std::optional<float3> Guests::groundUnder(float2 point) const { return camera.groundPoint(point / size); }

// Depth is measured along the viewing direction, not as the straight distance from the camera.
float Guests::depthOf(float3 point) const { return dot(camera.forward, point - camera.position); }

float Guests::pointsPerMetre(float depth) const { return size.x * camera.widthFractionPerMetre(depth); }

// Where a file at a screen point presses the grass: the press centre sits half the file's height of 0.38 m below
// the point, stretched along the view as far as the ground recedes under the file's lower part.
std::optional<Guests::Placement> Guests::place(float2 p) const {
    const std::optional<float3> c = groundUnder(p);
    if (!c) return std::nullopt;
    const float depth = depthOf(*c);
    // Written as a negated range so that a depth that is not a number is refused too.
    if (!(depth > nearestFile && depth < farthestFile)) return std::nullopt;
    // Half the file's height on screen. At 100 points per metre it is 19; the cap of 70 holds it
    // to 35 for near files.
    const float v = std::min(0.38f * pointsPerMetre(depth), 70.0f) * 0.5f;
    const std::optional<float3> b = groundUnder({p.x, p.y + v});
    if (!b) return std::nullopt;
    Placement placement;
    placement.ground = b->xz();
    const std::optional<float3> i = groundUnder({p.x, p.y + 2 * v + 40});
    const float rx = std::max(48.0f / pointsPerMetre(depthOf(*b)), 0.3f);
    // Where the lower probe misses the ground the press is round. Otherwise the length along the
    // view lies between rx and 12 m, so grazing views cannot stretch it without end.
    const float along = i ? distance(b->xz(), i->xz()) : rx;
    placement.radii = {rx, std::min(std::max(rx, along), 12.0f)};
    const std::optional<float3> f = groundUnder({p.x, p.y + 30});
    const float3 foot = f ? *f : *c;
    placement.foot = foot.xz();
    const float footDepth = depthOf(foot);
    placement.reachable = footDepth > nearestVisit && footDepth < farthestVisit;
    return placement;
}

// Measures on screen, not on the ground: the point's offset from the file's centre, divided by an
// ellipse's half axes, so below 1 is inside. At k = 100 the ellipse reaches 120 points sideways
// and 108 up and down. The projected point is returned too, for callers that need its side.
std::optional<std::pair<float, float2>> Guests::nearness(float2 q, float2 ground) const {
    const std::optional<Camera::Projection> projected = camera.project(Terrain::point(ground.x, ground.y));
    if (!projected) return std::nullopt;
    const float2 s = projected->uv * size;
    const float k = pointsPerMetre(projected->depth);
    const float2 centre{q.x, q.y + 17 + 0.5f * k};
    const float2 half{0.6f * k + 60, 0.5f * k + 58};
    return std::pair{length((s - centre) / half), s};
}

void Guests::startCarry(float2 at) {
    Carry carry;
    carry.point = at;
    carry.seen = at;
    carry_ = carry;
}

void Guests::lifted(float2 p) {
    Mark* nearest = nullptr;
    float nearestDistance = liftReach;
    for (Mark& m : marks) {
        const float d = distance(m.point, p);
        // The first of equal distances, which is the older mark, is taken.
        if (m.resting() && d < nearestDistance) {
            nearest = &m;
            nearestDistance = d;
        }
    }
    if (nearest) {
        // The mark is not erased here: with rest at 0 the spring in step raises the grass, then
        // drops the mark. Clearing callIn cancels a visit still pending.
        nearest->rest = 0;
        nearest->callIn = -1;
        news.push_back(Lifted{nearest->foot});
    } else if (const std::optional<Placement> placement = place(p)) {
        // A file the meadow had not marked still makes the grass pop where it left.
        Mark m;
        m.id = ++nextID;
        m.point = p;
        m.ground = placement->ground;
        m.radii = placement->radii;
        m.foot = placement->foot;
        // With press and rest both 0 the spring would have nothing to do; this starting speed
        // makes the swing and keeps the mark alive in step until it fades.
        m.pressVel = 3.6f;
        marks.push_back(m);
        news.push_back(Lifted{placement->foot});
    }
    startCarry(p);
}

void Guests::carried(std::optional<float2> to) {
    if (!to) {
        carry_.reset();
        return;
    }
    if (carry_) {
        // Only the target moves here; step compares it with seen to get the velocity, so several
        // calls between two steps count as one movement.
        carry_->point = *to;
    } else {
        startCarry(*to);
    }
}

void Guests::dropped(std::optional<float2> at) {
    // Read before the carry is cleared, in screen heights per second.
    const float speed = carry_ ? length(carry_->vel) / size.y : 0.0f;
    carry_.reset();
    if (!at) return;
    const float2 p = *at;
    const std::optional<Placement> placement = place(p);
    if (!placement) {
        news.push_back(Sky{p});
        return;
    }
    Mark m;
    m.id = ++nextID;
    m.point = p;
    m.ground = placement->ground;
    m.radii = placement->radii;
    m.foot = placement->foot;
    // A faster drop presses harder: 0.5 heights per second gives 4, and anything from 1.5 up gives
    // 8.
    m.pressVel = 2 + 4 * std::min(speed, 1.5f);
    m.rest = 1;
    m.ring = 0.7f;
    m.ringAmp = 1;
    // A negative callIn means no visit. The draw happens only for a reachable file and comes
    // before the petals' draws, so it shifts their values.
    m.callIn = placement->reachable ? rng.range(3.5f, 6.5f) : -1.0f;
    marks.push_back(m);
    news.push_back(Landed{m});

    const auto resting = std::count_if(marks.begin(), marks.end(), [](const Mark& x) { return x.resting(); });
    if (resting > maxResting) {
        // One drop adds one resting mark, so releasing the first in the list restores the limit.
        // That mark then springs back like a lifted one.
        auto oldest = std::find_if(marks.begin(), marks.end(), [](const Mark& x) { return x.resting(); });
        oldest->rest = 0;
    }
    if (flowers) burst(p);
}

void Guests::burst(float2 p) {
    const int count = 7 + static_cast<int>(5 * rng.unit());
    for (int i = 0; i < count; ++i) {
        // The order of the draws is part of the burst: the same seed and events give the same petals.
        const float angle = rng.range(-1.9f, 1.9f);
        const float k = rng.range(0.9f, 1.15f);
        const float d = rng.range(150, 330);
        Petal petal;
        petal.size = rng.range(3.4f, 5.6f);
        petal.turn = rng.range(0, 6.28f);
        petal.spin = rng.range(-7, 7);
        petal.seed = rng.unit();
        petal.tint = static_cast<int>(4 * rng.unit());
        petal.life = rng.range(1.3f, 2.0f);
        // Angle 0 points straight up, since y grows downward: the petal starts above the file and
        // leaves at -90 - d. Angles to either side fan out to the left and right.
        petal.pos = {p.x + 40 * k * std::sin(angle), p.y - 40 * k * std::cos(angle) + 12};
        petal.vel = {d * std::sin(angle), -90 - d * std::cos(angle)};
        petals_.push_back(petal);
    }
}

std::vector<float2> Guests::kept() const {
    std::vector<float2> points;
    for (const Mark& m : marks) {
        if (m.resting()) points.push_back(m.point);
    }
    return points;
}

void Guests::restore(const std::vector<float2>& points) {
    // Keeps the tail of the list, which holds the newest files when the points come from kept().
    const std::size_t first = points.size() > maxResting ? points.size() - maxResting : 0;
    for (std::size_t i = first; i < points.size(); ++i) {
        const std::optional<Placement> placement = place(points[i]);
        if (!placement) continue;
        Mark m;
        m.id = ++nextID;
        m.point = points[i];
        m.ground = placement->ground;
        m.radii = placement->radii;
        m.foot = placement->foot;
        // Press already equals its rest, so a restored file lies settled, without news, burst or
        // ring.
        m.press = 1;
        m.rest = 1;
        marks.push_back(m);
    }
}

void Guests::step(float dt) {
    if (carry_) {
        Carry& c = *carry_;
        // Smooths the raw pointer velocity: at 1/60 s it closes a fifth of the gap. The cap at 1
        // stops long steps from overshooting, and the floor on dt avoids dividing by zero.
        c.vel += ((c.point - c.seen) / std::max(dt, 0.0001f) - c.vel) * std::min(12 * dt, 1.0f);
        const float speed = length(c.vel) / size.y;
        const std::optional<Placement> g = place(c.point);
        float2 target{0, 0};
        // The previous ground point gives the direction of travel; the minimum distance keeps
        // normalize away from a zero vector.
        if (g && c.ground && distance(g->ground, *c.ground) > 0.0001f) {
            target = normalize(g->ground - *c.ground) * std::min(1.1f * speed, 1.5f);
        }
        c.lean += (target - c.lean) * std::min(9 * dt, 1.0f);
        c.sinceWake += dt;
        if (g && c.sinceWake > 0.085f && length(c.lean) > 0.18f) {
            // The oldest wake makes room, so the list never grows past maxWakes.
            if (wakes_.size() >= static_cast<std::size_t>(maxWakes)) wakes_.pop_front();
            wakes_.push_back(Wake{g->ground, g->radii, c.lean * 0.6f, 0});
            c.sinceWake = 0;
        }
        c.sinceGust += dt;
        if (speed > 1.4f && c.sinceGust > 0.9f) {
            // Full power comes at 3.08 screen heights per second; 1.54 gives half.
            news.push_back(Gust{c.point, normalize(c.vel), std::min(speed / 3.08f, 1.0f)});
            c.sinceGust = 0;
        }
        // These updates come last because the velocity and lean above need the previous values.
        // Off the meadow the ground is forgotten, so coming back causes no lean across the gap.
        c.seen = c.point;
        if (g) {
            c.ground = g->ground;
            c.radii = g->radii;
        } else {
            c.ground.reset();
        }
    }

    for (Wake& w : wakes_) w.age += dt;
    std::erase_if(wakes_, [](const Wake& w) { return w.age > 1.1f; });

    for (Mark& m : marks) {
        const bool resting = m.resting();
        const float stiffness = resting ? 13.0f : 3.4f;
        const float ratio = resting ? 0.42f : 0.5f;
        // A damped spring towards rest, with the velocity updated first and then used for the
        // position. Both damping ratios are below 1, so the grass overshoots before settling;
        // under a resting file it reacts faster.
        m.pressVel += dt * (stiffness * stiffness * (m.rest - m.press) - 2 * ratio * stiffness * m.pressVel);
        m.press += dt * m.pressVel;
        if (m.ringAmp > 0) {
            m.ring += 2.7f * dt;
            m.ringAmp *= std::exp(-2.3f * dt);
            // Cutting the fading tail to 0 ends the ring: from an amplitude of 1 that takes about
            // 1.9 s.
            if (m.ringAmp < 0.012f) m.ringAmp = 0;
        }
        if (m.callIn >= 0) {
            m.callIn -= dt;
            // Sent once, on the step that takes the countdown below 0, since a negative callIn is
            // skipped afterwards.
            if (m.callIn < 0) news.push_back(Curious{m});
        }
    }
    std::erase_if(marks, [](const Mark& m) {
        // Both tests are needed: a swinging press passes through 0 at speed and must not be
        // removed there.
        return !m.resting() && std::abs(m.press) < 0.012f && std::abs(m.pressVel) < 0.03f;
    });

    // The share of velocity lost to drag, capped so that a long step stops a petal instead of
    // reversing it. With the pull of 300, falling levels off near 136 points per second.
    const float a = std::min(2.2f * dt, 1.0f);
    for (Petal& p : petals_) {
        p.vel.x = p.vel.x * (1 - a) + 170 * std::sin(9 * p.seed + 7 * (p.age + dt)) * dt;
        p.vel.y = (p.vel.y + 300 * dt) * (1 - a);
        p.pos += p.vel * dt;
        p.turn += p.spin * dt;
        p.age += dt;
    }
    std::erase_if(petals_, [](const Petal& p) { return p.life <= p.age; });
}

std::vector<Guests::News> Guests::takeNews() { return std::exchange(news, {}); }

std::optional<Guests::Mark> Guests::mark(int id) const {
    for (const Mark& m : marks) {
        // A lifted mark whose grass is still rising does not count as found.
        if (m.id == id && m.resting()) return m;
    }
    return std::nullopt;
}

std::optional<Guests::Passing> Guests::carriedPast(float2 ground) const {
    if (!carry_ || !carry_->ground) return std::nullopt;
    const auto n = nearness(carry_->point, ground);
    if (!n) return std::nullopt;
    return Passing{n->first, n->second.x >= carry_->point.x ? 1.0f : -1.0f, *carry_->ground};
}

bool Guests::blocks(float2 ground) const {
    for (const Mark& m : marks) {
        if (!m.resting()) continue;
        const auto n = nearness(m.point, ground);
        if (n && n->first < 1) return true;
    }
    return false;
}

float2 Guests::shove(float2 ground) const {
    float2 push{0, 0};
    for (const Mark& m : marks) {
        if (!m.resting()) continue;
        const auto n = nearness(m.point, ground);
        if (!n || n->first >= 1) continue;
        // The push grows towards the file's centre: nearness 0.5 gives 0.65. Files on opposite
        // sides of the point cancel out.
        const float amount = 1.3f * (1 - n->first);
        push.x += n->second.x >= m.point.x ? amount : -amount;
    }
    return push;
}

std::optional<float2> Guests::beside(const Mark& m, float side) const {
    const float2 e{m.point.x, m.point.y + 30};
    const std::optional<float3> f = groundUnder(e);
    if (!f) return std::nullopt;
    const float k = pointsPerMetre(depthOf(*f));
    // Wider than the half-width 0.6 * k + 60 used in nearness, so that for the same k the spot
    // falls outside the file's footprint.
    const float x = m.point.x + side * (0.68f * k + 68);
    const std::optional<float3> spot = groundUnder({x, m.point.y + 30});
    if (!spot) return std::nullopt;
    return spot->xz();
}

void Guests::fill(frame::FrameUniforms& uniforms, std::optional<std::pair<float2, float>> contact) const {
    int n = 0;
    auto add = [&](float2 ground, float2 inverse, frame::float4 look, float2 lean) {
        // Slots are given first come, first served, so the order of the calls below is the
        // priority: contact, carried file, wakes, then marks from newest to oldest.
        if (n >= maxPresses) return;
        uniforms.press[n] = lanes(ground.x, ground.y, inverse.x, inverse.y);
        uniforms.pressLook[n] = look;
        uniforms.pressLean[n] = lanes(lean.x, lean.y, 0, 0);
        ++n;
    };
    if (contact) {
        const float t = contact->second;
        float a = t / 1.55f;
        float b = std::min(9 * a, 1.0f);
        if (t < 0) {
            a = 0;
            b = 0;
        } else if (a >= 1) {
            a = 1;
            b = 1;
        }
        // The ring widens over 1.55 s while its strength rises quickly and then eases to 0. At
        // 0.775 s, a is 0.5, the ring 2.54 and the strength 0.17.
        add(contact->first, {1 / 0.54f, 1 / 0.48f}, lanes(0, 0.24f + 4.6f * a, 0.34f * b * (1 - a * a * (3 - 2 * a)), 0),
            {0, 0});
    }
    if (carry_ && carry_->ground) {
        add(*carry_->ground, float2{1, 1} / carry_->radii, lanes(0.28f, 0, 0, 0.2f), carry_->lean);
    }
    for (const Wake& w : wakes_) {
        add(w.ground, float2{1, 1} / w.radii, lanes(0, 0, 0, 0),
            w.lean * (std::exp(-3.2f * w.age) * std::cos(7.5f * w.age)));
    }
    for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
        add(m->ground, float2{1, 1} / m->radii, lanes(m->press, m->ring, m->ringAmp, clamp(0.34f * m->press, 0, 1)),
            {0, 0});
    }
    uniforms.pressCount = lanes(static_cast<float>(n), 0, 0, 0);
}

std::vector<frame::SpriteInstance> Guests::sprites(float scale, const std::vector<float3>& tints) const {
    std::vector<frame::SpriteInstance> out;
    // Empty tints must return here, because the tint index below is taken modulo their number.
    if (petals_.empty() || tints.empty()) return out;
    out.reserve(petals_.size());
    for (const Petal& p : petals_) {
        frame::SpriteInstance sprite;
        // Narrows and widens the petal between 0.35 and 1 of its breadth, as if it were tumbling;
        // the seed keeps petals out of step.
        const float flutter = 0.35f + 0.65f * std::abs(std::sin(20 * p.seed + 5.5f * p.age));
        sprite.pos = lanes(p.pos.x * scale, p.pos.y * scale, p.size * scale, p.size * scale * 0.62f * flutter);
        const float3 tint = tints[static_cast<std::size_t>(p.tint) % tints.size()];
        const float alpha = std::min(p.age / petalFadeIn, 1.0f) * std::min((p.life - p.age) / petalFadeOut, 1.0f);
        sprite.color = lanes(tint.x, tint.y, tint.z, alpha);
        sprite.shape = lanes(5, p.seed, p.turn, std::max(0.45f * scale, 0.7f));
        out.push_back(sprite);
    }
    return out;
}

bool Guests::isLively() const {
    // A carried file counts even while it is held still.
    if (carry_ || !wakes_.empty() || !petals_.empty()) return true;
    return std::any_of(marks.begin(), marks.end(),
                       [](const Mark& m) { return std::max(std::abs(m.pressVel), m.ringAmp) > 0.03f; });
}

} // namespace fernlow::scene
