/*
 * Turns pointer input into changes of the simulation and answers what lies under a point. A press
 * runs hitTest and sets the grip on what it finds; dragging only moves the cursor, except that it
 * lifts a held sheep; the release decides what becomes of the held thing and clears the grip. The
 * held tree, star, snowball and sheep are actually moved in the time step, which reads the cursor
 * and the grip or the modes set here. All positions are in screen points with y growing downwards.
 */
#include "SceneBase/Terrain.h"
#include "Scene/SnowScene/ChristmasSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::scene {

namespace {

constexpr float liftDistance = 9;  // points of travel before a held sheep leaves the snow
constexpr float clickTravel = 6;   // points of travel under which a release is a click

// A sheep's box on screen, from its feet point, points per metre and lift (points).
struct SheepBox {
    float2 min;
    float2 max;
};

// The box reaches a little further right than left, and upwards from the feet. With feet at (200,
// 300), m = 100 and no lift it runs from (138, 208) to (270, 306).
SheepBox sheepBox(float2 f, float m, float lift) {
    return {{f.x - 0.62f * m, f.y - 0.92f * m - lift}, {f.x + 0.7f * m, f.y - lift + 0.06f * m}};
}

// The ellipse in the box, a little flatter than the box.
bool insideEllipse(const SheepBox& box, float2 p) {
    const float2 centre = (box.min + box.max) * 0.5f;
    // The half axes are at least one point, so a tiny or distant sheep causes no division by zero.
    const float ax = std::max((box.max.x - box.min.x) * 0.5f, 1.0f);
    const float ay = std::max((box.max.y - box.min.y) * 0.5f, 1.0f);
    const float dx = (p.x - centre.x) / ax;
    const float dy = (p.y - centre.y) * 1.15f / ay;
    return dx * dx + dy * dy < 1;
}

bool strictlyInside(float2 p, float2 lo, float2 hi) {
    return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
}

} // namespace

// The order of the tests is the priority: star, then the nearer of ball and sheep, then the tree.
// As the tree comes last, a sheep standing behind it can still be picked through the branches.
std::optional<HitTarget> ChristmasSimulation::hitTest(float2 p) const {
    const float m = ppm(treeDepth);
    const float B = m * 0.11f;

    // 1. The star, wherever it is, unless a sheep wears it.
    if (star.kind != StarState::Kind::crowning) {
        const bool seated = star.kind == StarState::Kind::onTree;
        const float2 centre = seated ? starSeatScreen() : starPos;
        // Small stars get a fixed catch radius. The two cases meet at B = 9, where 9 + 6 is 15 and
        // 9 + 8 is 17, so the radius does not jump when the window is resized.
        const float catchRadius = B <= 9 ? (seated ? 15.0f : 17.0f) : B + (seated ? 6.0f : 8.0f);
        if (distance(p, centre) < catchRadius) return HitTarget::treeStar();
    }

    // 2 and 3. The nearest of the snowball and the sheep.
    std::optional<HitTarget> best;
    float bestDepth = std::numeric_limits<float>::infinity();
    if (ballHittable()) {
        if (const auto s = snowballScreen()) {
            const float reach = 1.15f * s->radius <= 12 ? 12 : 1.15f * s->radius;
            if (distance(p, s->point) < reach) {
                best = HitTarget::snowball();
                bestDepth = s->depth;
            }
        }
    }
    for (const auto& s : sheep) {
        // A newborn cannot be picked until it is half grown, a little over 0.4 s after birth.
        if (!(s->born > 0.5f)) continue;
        const auto f = sheepScreen(*s);
        if (!f) continue;
        // hop raises the body and a full sink lowers it by 0.08 m. The same lift is used in rect,
        // pointerDown and pointerUp; they must agree, or the sheep is caught beside where it is
        // reported.
        const float lift = f->ppm * (s->hop - 0.08f * s->sink);
        if (insideEllipse(sheepBox(f->point, f->ppm, lift), p) && f->depth < bestDepth) {
            best = HitTarget::sheep(s->id);
            bestDepth = f->depth;
        }
    }
    if (best) return best;

    // 4. The tree: a cone that narrows to an eighth at the top and follows the sway.
    const float h = size.y;
    if (p.y > treeTopScreen.y - h / 100 && p.y < treeFootScreen.y + 0.5f * h / 100) {
        // a is 0 at the foot and 1 at the top. Halfway up, the tree catches within 0.475 of
        // treeHalfWidth around the swayed trunk; near the top the floor of 0.12 keeps a narrow
        // strip.
        const float a = (treeFootScreen.y - p.y) / std::max(treeFootScreen.y - treeTopScreen.y, 1.0f);
        const float trunkX = treeFootScreen.x + ChristmasTree::bend(a) * lean * m;
        if (std::fabs(p.x - trunkX) < std::max(1 - a, 0.12f) * treeHalfWidth * 0.95f) return HitTarget::tree();
    }
    return std::nullopt;
}

// Gives the screen area of a target with some margin, or nothing when it is not in the scene, not
// on screen or, for the ball and the star, not to be picked at the moment.
std::optional<ScreenRect> ChristmasSimulation::rect(HitTarget target) const {
    const float m = ppm(treeDepth);
    const float h = size.y;
    switch (target.kind()) {
    case HitTarget::Kind::sheep: {
        const std::shared_ptr<Sheep> s = sheepWithID(target.payload());
        if (!s) return std::nullopt;
        const auto f = sheepScreen(*s);
        if (!f) return std::nullopt;
        const SheepBox box = sheepBox(f->point, f->ppm, f->ppm * (s->hop - 0.08f * s->sink));
        return ScreenRect{box.min - float2{4, 4}, box.max + float2{4, 4}};
    }
    case HitTarget::Kind::tree: {
        // The sway at the top widens the box only on the side the tree leans to: with c = 20 the
        // right edge moves out by 20 and the left edge stays.
        const float c = ChristmasTree::bend(1) * lean * m;
        return ScreenRect{{treeFootScreen.x - treeHalfWidth + std::min(c, 0.0f), treeTopScreen.y - h / 100},
                          {treeFootScreen.x + treeHalfWidth + std::max(c, 0.0f), treeFootScreen.y + h / 100}};
    }
    case HitTarget::Kind::snowball: {
        if (!ballHittable()) return std::nullopt;
        const auto s = snowballScreen();
        if (!s) return std::nullopt;
        const float half = std::max(1.3f * s->radius, 14.0f);
        return ScreenRect{s->point - float2{half, half}, s->point + float2{half, half}};
    }
    case HitTarget::Kind::treeStar: {
        if (star.kind == StarState::Kind::crowning) return std::nullopt;
        const float2 centre = star.kind == StarState::Kind::onTree ? starSeatScreen() : starPos;
        const float half = std::max(m * 0.11f, 9.0f) + 10;
        return ScreenRect{centre - float2{half, half}, centre + float2{half, half}};
    }
    case HitTarget::Kind::cloud:
    case HitTarget::Kind::star:
    case HitTarget::Kind::firefly:
    case HitTarget::Kind::collie:
    case HitTarget::Kind::dew:
    case HitTarget::Kind::bubble:
        return std::nullopt;
    }
    return std::nullopt;
}

void ChristmasSimulation::pointerMoved(std::optional<float2> to) {
    if (!to) {
        // Forgetting the start of the stroke keeps a pointer that comes back elsewhere from
        // brushing the fleece along the whole gap.
        brushStart.reset();
        cursor.reset();
        if (!grip) hovered.reset();
        return;
    }
    cursor = *to;
    // While something is held, the hover stays on it even if the pointer passes over other things.
    if (!grip) hovered = hitTest(*to);
}

// Returns true when something was taken hold of. The cursor is updated in either case.
bool ChristmasSimulation::pointerDown(float2 p) {
    cursor = p;
    const std::optional<HitTarget> target = hitTest(p);
    if (!target) return false;
    downAt = p;
    moved = 0;
    switch (target->kind()) {
    case HitTarget::Kind::sheep: {
        const std::shared_ptr<Sheep> s = sheepWithID(target->payload());
        if (!s) return false;
        // The grip shares ownership of the sheep, so it stays valid however the list changes
        // during the drag.
        grip = Grip{Grip::Kind::sheep, s};
        if (const auto f = sheepScreen(*s)) {
            const float m = f->ppm;
            const float lift = m * (s->hop - 0.08f * s->sink);
            // Held at least 0.45 m above the feet, so that a lifted sheep hangs below the pointer.
            s->hold = {(p.x - f->point.x) / m, std::min((p.y - (f->point.y - lift)) / m, -0.45f)};
        }
        break;
    }
    case HitTarget::Kind::tree:
        grip = Grip{Grip::Kind::tree, nullptr};
        grabX = p.x;
        leanAtGrab = lean;
        break;
    case HitTarget::Kind::snowball:
        grip = Grip{Grip::Kind::snowball, nullptr};
        snowball.phase = Snowball::Phase::rolling;
        break;
    case HitTarget::Kind::treeStar:
        if (star.kind == StarState::Kind::onTree) {
            // The seated star is placed by its seat, so starPos has to be set to it before
            // carrying begins; otherwise the star would start from an old position.
            starPos = starSeatScreen();
            starVel = {};
        }
        star = StarState::carried();
        grip = Grip{Grip::Kind::star, nullptr};
        starGlow = 1;
        // Taking the star wakes the whole flock, each a moment after the other.
        for (const auto& s : sheep) {
            if (s->mode == Mode::asleep) wake(*s, false, rng.range(0, 0.8f));
        }
        break;
    case HitTarget::Kind::cloud:
    case HitTarget::Kind::star:
    case HitTarget::Kind::firefly:
    case HitTarget::Kind::collie:
    case HitTarget::Kind::dew:
    case HitTarget::Kind::bubble:
        return false;
    }
    hovered = target;
    return true;
}

void ChristmasSimulation::pointerDragged(float2 p) {
    // Sums the whole path, so a pointer that circles and comes back to its start does not count as
    // a click.
    if (cursor) moved += distance(p, *cursor);
    cursor = p;
    if (!grip || grip->kind != Grip::Kind::sheep || !grip->sheep) return;
    Sheep& s = *grip->sheep;
    // Lifting goes by the straight distance from the press, a click by the path. A straight drag
    // of 7 points is therefore neither, and the sheep is simply let go.
    if (s.mode == Mode::carried || !downAt || !(distance(p, *downAt) > liftDistance)) return;
    lift(s);
}

// The order matters: powder, cap and bed use the position and sink the sheep had while lying, so
// they come before sink and hop are changed.
void ChristmasSimulation::lift(Sheep& s) {
    s.mode = Mode::carried;
    s.eyes = 0;
    s.graze = 0.1f;
    s.squashVel += 2;
    burst(Terrain::point(s.pos.x, s.pos.y), 22, 0, {1, 1.6f, 1});
    if (s.cap > 0.2f) shakeOff(s);
    Hollow bed;
    bed.pos = s.pos;
    bed.size = {0.42f, 0.62f};
    bed.angle = s.heading;
    bed.depth = 1;
    // Must equal bedLife in the step code, which tells beds from other marks by exactly this
    // value.
    bed.life = 40;
    bed.seed = rng.unit();
    hollows.push_back(bed);
    s.sink = 0;
    s.hop = 0.05f;

    // The nearest sleeper may stir and, a few seconds later, take the empty bed.
    std::shared_ptr<Sheep> neighbour;
    float nearest = 4.5f;
    for (const auto& other : sheep) {
        if (other.get() == &s || other->mode != Mode::asleep) continue;
        const float d = distance(other->pos, s.pos);
        // A sleeper exactly 4.5 m away still counts as the first candidate; after that only a
        // strictly nearer one replaces it, so ties keep the earlier sheep.
        if (d <= nearest && (!neighbour || d < nearest)) {
            neighbour = other;
            nearest = d;
        }
    }
    if (neighbour && rng.unit() < 0.5f) {
        // A negative timer on a sleeping sheep is a countdown: stepSheep raises it to zero and
        // then calls moveIntoEmptyBed.
        neighbour->timer = -rng.range(2.5f, 4);
        neighbour->lookGoal = s.pos.x > neighbour->pos.x ? 0.6f : -0.6f;
    }
}

void ChristmasSimulation::pointerUp(float2 p) {
    cursor = p;
    if (grip) {
        switch (grip->kind) {
        case Grip::Kind::star: {
            std::shared_ptr<Sheep> winner;
            float winnerDepth = std::numeric_limits<float>::infinity();
            // The star goes to the nearest sheep whose box, enlarged by some points, contains it.
            // starPos is tested instead of p because the star trails the pointer on a spring.
            for (const auto& s : sheep) {
                if (s->mode == Mode::carried || s->mode == Mode::falling) continue;
                const auto f = sheepScreen(*s);
                if (!f) continue;
                const float m = f->ppm;
                const float lift = m * (s->hop - 0.08f * s->sink);
                const float2 lo{f->point.x - 0.62f * m - 10, f->point.y - 0.92f * m - lift - 14};
                const float2 hi{f->point.x + 0.7f * m + 10, f->point.y - lift + 0.06f * m + 4};
                if (strictlyInside(starPos, lo, hi) && f->depth < winnerDepth) {
                    winner = s;
                    winnerDepth = f->depth;
                }
            }
            if (winner) {
                star = StarState::crowning(winner->id, 4.2f);
                // wake overwrites timer and lookGoal, so both are adjusted after it.
                wake(*winner, false, 0);
                winner->timer += 2.4f;
                winner->lookGoal = 0;
            } else {
                star = StarState::flying(starPos, 0);
            }
            break;
        }
        case Grip::Kind::snowball:
            snowball.phase = Snowball::Phase::coasting;
            break;
        case Grip::Kind::sheep:
            if (grip->sheep) {
                Sheep& s = *grip->sheep;
                if (s.mode == Mode::carried) {
                    s.mode = Mode::falling;
                    s.hopVel = 0;
                } else if (moved < clickTravel) {
                    wake(s, true, 0);
                }
            }
            break;
        case Grip::Kind::tree:
            // A click pushes the tree away from the side it was clicked on.
            if (moved < clickTravel) leanVel += p.x < treeFootScreen.x ? 0.72f : -0.72f;
            break;
        }
        // Cleared before the hover is looked up again, which also ends the freeze of the hover in
        // pointerMoved.
        grip.reset();
    }
    grabX.reset();
    hovered = hitTest(p);
}

} // namespace fernlow::scene
