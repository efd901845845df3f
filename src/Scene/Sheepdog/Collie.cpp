/*
 * Runs a dog on a cycle of timed modes: step counts the mode down, picks the next, blends the
 * pose, turns body and neck, and then tries to move. begin sets mode, countdown and goal together,
 * and goOut draws random spots and sends the dog to the best one. The order within step matters,
 * because the watched sheep feeds the mode choice, the pose gates the movement, and the distance
 * really travelled drives the gait and the feet. sharedStep replaces the choosing with a position
 * computed from the time and a seed, but shares the same pose and gait fields.
 */
#include "Scene/Sheepdog/Collie.h"

#include "Platform/EnumList.h"
#include "SceneBase/Terrain.h"
#include "Scene/Sheep/Sheep.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace fernlow::scene {

// A new mode fails to build here until allModes lists it.
static_assert(platform::listsEvery(Collie::allModes, [](Collie::Mode mode) {
    switch (mode) {
    case Collie::Mode::sit:
    case Collie::Mode::watch:
    case Collie::Mode::walk:
    case Collie::Mode::trot:
    case Collie::Mode::stalk:
    case Collie::Mode::nap:
    case Collie::Mode::greet: return true;
    }
    return false;
}));

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2 * pi;

// The strip of meadow the dog keeps to, metres along z.
constexpr float nearestZ = -11.55f;
constexpr float farthestZ = -15.7f;
// Seconds of a greeting, and what a press holds the clock at.
constexpr float greeting = 2.6f;
constexpr int outingCandidates = 20;

float wrap(float a) { return std::atan2(std::sin(a), std::cos(a)); }

// The share of a gap closed in dt. Two half steps close as much as one whole step, and a long step
// approaches the target without passing it.
float blendRate(float dt, float rate) { return 1 - std::exp(-rate * dt); }

void blend(float& x, float target, float rate, float dt) { x += blendRate(dt, rate) * (target - x); }

// Ground points keep z in y, so heading 0 faces along +x and pi / 2 along +z, towards the near
// edge of the strip.
float headingOf(float2 d) { return std::atan2(d.y, d.x); }

// Where a ground position shows: view fractions and depth; none when it does not project.
std::optional<Camera::Projection> projectGround(const Collie::Meadow& scene, float2 p) {
    return scene.camera.project(Terrain::point(p.x, p.y));
}

// Well inside the view, clear of the edges by the dog's own width, low enough to be meadow, and not on a file.
bool insideView(const Collie::Meadow& scene, float2 p) {
    const std::optional<Camera::Projection> at = projectGround(scene, p);
    if (!at) return false;
    const float margin = std::max(1.04f * scene.camera.widthFractionPerMetre(at->depth), 0.14f);
    const float u = at->uv.x;
    const float v = at->uv.y;
    // Written as a negated less-than so that a NaN is refused too.
    if (!(margin < std::min(u, 1 - u)) || v < 0.46f || v > 0.89f) return false;
    return !scene.blocked(p);
}

// The sheep's screen feet lie within (w, h) of a screen point, both in that sheep's points per metre.
bool crowds(const Collie::Meadow::Spot& spot, float2 point, float w, float h) {
    return std::abs(spot.feet.x - point.x) < w * spot.ppm && std::abs(spot.feet.y - point.y) < h * spot.ppm;
}

} // namespace

std::optional<Collie::Coat> Collie::coat(int rawValue) {
    // toes has to stay the highest value of Coat, as anything numbered above it is refused here.
    if (rawValue < 0 || rawValue > static_cast<int>(Coat::toes)) return std::nullopt;
    return static_cast<Coat>(rawValue);
}

Collie::Collie() { moveFeet(0, 0, 0); }

void Collie::begin(Mode next, float duration, std::optional<float2> to) {
    // Beginning the current mode again restarts its countdown but keeps the watched sheep. The
    // goal is replaced either way, so passing none ends an outing.
    if (next != mode) watching.reset();
    mode = next;
    remaining = duration;
    goal = to;
}

void Collie::pet() {
    held = true;
    begin(Mode::greet, greeting, std::nullopt);
}

bool Collie::lively() const {
    if (speed > 0.05f || gait > 0.1f || mode == Mode::greet || attention > 0) return true;
    // These targets mirror the pose blends in step. If one changes there and not here, a settled
    // pose would go on counting as lively.
    const float restTarget = mode == Mode::nap ? 1.0f : 0.0f;
    const float lowTarget = mode == Mode::stalk ? 1.0f : 0.0f;
    const float sitTarget = mode == Mode::sit ? 1.0f : 0.0f;
    return std::abs(rest - restTarget) > 0.02f || std::abs(low - lowTarget) > 0.02f ||
           std::abs(sit - sitTarget) > 0.02f;
}

// Tries up to 20 random spots and keeps the one with the lowest score; if none passes the checks,
// the dog watches for 2 s instead.
void Collie::goOut(const Meadow& scene) {
    const bool company = scene.company;
    // Points back towards x = 0. With company, about 60 percent of the draws are flipped to lead
    // away from it.
    const float toward = position.x > 0 ? -1.0f : 1.0f;
    std::optional<float2> best;
    float bestScore = std::numeric_limits<float>::infinity();
    for (int i = 0; i < outingCandidates; ++i) {
        // The order of the draws is part of the dog's walk.
        float sign = toward;
        float r = 0;
        if (company) {
            r = rng.range(0.8f, 3.8f);
            if (rng.unit() < 0.6f) sign = -sign;
        } else {
            r = rng.range(2.1f, 5.6f);
        }
        const float2 c{position.x + sign * r, rng.range(-15.6f, -11.6f)};
        // This candidate's draws are all done by now, so rejecting it doesn't shift the numbers
        // the next one gets.
        if (!insideView(scene, c)) continue;

        float crowd = 0;
        // With no sheep this stays 2 and adds the same 0.15 to each score, so it doesn't affect
        // the ranking.
        float nearest = 2;
        if (!scene.sheep.empty()) {
            // The way there passes no sheep closer than 0.98 m.
            const float2 way = c - position;
            const float wayLength2 = dot(way, way);
            float closest = 10;
            for (const std::shared_ptr<Sheep>& s : scene.sheep) {
                // t is how far along the way the sheep lies. At 0 or below it is behind or beside
                // the start and doesn't block; above 1 the distance is taken to the end point.
                const float t = wayLength2 > 0 ? dot(s->pos - position, way) / wayLength2 : 0;
                if (t > 0) closest = std::min(closest, distance(s->pos, position + way * std::min(t, 1.0f)));
            }
            if (closest < 0.98f) continue;
            const std::optional<Meadow::Place> spot = scene.screen(Terrain::point(c.x, c.y));
            nearest = std::numeric_limits<float>::infinity();
            for (const std::shared_ptr<Sheep>& s : scene.sheep) {
                nearest = std::min(nearest, distance(s->pos, c));
                if (!spot) continue;
                const std::optional<Meadow::Spot> feet = scene.spotOf(*s);
                if (!feet) continue;
                // Charged per sheep, and far above the 0.54 that the walking distance can add at
                // most, so spots crowding a member's sheep on screen win just when little else is
                // left.
                if (s->member && crowds(*feet, spot->p, 1.48f, 1.26f)) crowd += 24;
                if (feet->depth < spot->depth && crowds(*feet, spot->p, 1.03f, 0.79f)) crowd += 4;
            }
        }
        // Favours a trip of 3.8 m that ends 1.85 m from the nearest sheep: r = 2.8 and nearest =
        // 2.35 without crowding score 0.18 + 0.5 = 0.68.
        const float score = 0.18f * std::abs(r - 3.8f) + crowd + std::abs(nearest - 1.85f);
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    if (best) {
        ++outings;
        // Odd outings walk and even ones trot. The 14 s is a limit; arriving earlier ends the
        // outing in step.
        begin(outings % 2 == 1 ? Mode::walk : Mode::trot, 14, best);
    } else {
        begin(Mode::watch, 2, std::nullopt);
    }
}

void Collie::step(float dt, const Meadow& scene, bool hover) {
    // 1. Clocks.
    clock += dt;
    remaining -= dt;
    // Attention outlasts the pointer by up to 1.2 s, which keeps the dog looking out after the
    // hover ends.
    attention = hover ? 1.2f : std::max(attention - dt, 0.0f);
    // Refilled on each step while held, so the greeting can't run out before held is cleared.
    if (held) remaining = greeting;

    // 2. A hovering pointer makes the dog look up.
    if (hover) {
        if (mode == Mode::sit || mode == Mode::greet) {
            remaining = std::max(remaining, 1.0f);
        } else {
            // From any other mode this forgets the watched sheep; a watch merely starts over.
            begin(Mode::watch, 2, std::nullopt);
        }
    }

    // 3. The watched sheep: the one it watches, else the nearest (the earlier of equal distances).
    auto findWatched = [&]() -> std::shared_ptr<Sheep> {
        // If the remembered sheep is no longer in the list, the search falls through to the
        // nearest one.
        if (watching) {
            for (const std::shared_ptr<Sheep>& s : scene.sheep) {
                if (s->id == *watching) return s;
            }
        }
        std::shared_ptr<Sheep> nearest;
        float nearestDistance = std::numeric_limits<float>::infinity();
        for (const std::shared_ptr<Sheep>& s : scene.sheep) {
            const float d = distance(s->pos, position);
            if (d < nearestDistance) {
                nearest = s;
                nearestDistance = d;
            }
        }
        return nearest;
    };
    std::shared_ptr<Sheep> watched = findWatched();
    // Stored before the mode may change below. A change clears watching, but watched still holds
    // the sheep for the rest of this step.
    if (mode == Mode::watch || mode == Mode::stalk) {
        watching = watched ? std::optional<int>(watched->id) : std::nullopt;
    }

    // 4. and 5. The next mode when this one has run out.
    if (remaining <= 0) {
        switch (mode) {
        case Mode::walk:
        case Mode::trot:
        case Mode::greet: begin(Mode::watch, rng.range(2, 4), std::nullopt); break;
        // The counter picks a nap after outings 2, 5, 8 and so on, and a sit after the others.
        case Mode::watch: begin(outings % 3 == 2 ? Mode::nap : Mode::sit, rng.range(5, 9), std::nullopt); break;
        case Mode::nap: begin(Mode::sit, 3, std::nullopt); break;
        case Mode::sit:
            if (watched) {
                begin(Mode::stalk, 3.7f, std::nullopt);
            } else {
                goOut(scene);
            }
            break;
        case Mode::stalk: goOut(scene); break;
        }
    }

    // 6. Pose blends.
    blend(sit, mode == Mode::sit ? 1.0f : 0.0f, 4.2f, dt);
    blend(rest, mode == Mode::nap ? 1.0f : 0.0f, 3.4f, dt);
    blend(low, mode == Mode::stalk ? 1.0f : 0.0f, 3.6f, dt);
    // The three fade at different rates, so their sum can pass 1 during a change, as from nap to
    // sit. Scaling by it then keeps them valid as weights, while a sum below 1 is left alone.
    const float total = std::max(sit + rest + low, 1.0f);
    sit /= total;
    rest /= total;
    low /= total;
    blend(happy, mode == Mode::greet ? 1.0f : 0.0f, 5, dt);
    wag = std::fmod(wag + dt * (7 * happy + 3.5f), twoPi);

    // 7. Where the body and the gaze turn, and whether the dog moves.
    float bodyTarget = 0;
    float gazeTarget = 0;
    float wanted = 0;
    std::optional<float2> moveTo;
    const bool facingRight = std::cos(heading) >= 0;
    if (goal) {
        const float2 d = *goal - position;
        bodyTarget = gazeTarget = headingOf(d);
        if (length(d) < 0.04f) {
            // This clears the goal too, and wanted stays 0, so the dog comes to a stop.
            begin(Mode::watch, 3, std::nullopt);
        } else if (std::abs(wrap(bodyTarget - heading)) < 0.24f && sit + rest < 0.1f) {
            // Reached once the dog faces the goal within 0.24 rad and has nearly stood up. The
            // speed eases off close to the goal: below 0.2 m for a walk, about 0.42 m for a trot.
            wanted = std::min(3.5f * length(d), mode == Mode::walk ? 0.7f : 1.48f);
            moveTo = *goal;
        }
    } else if (watched && (mode == Mode::watch || mode == Mode::stalk)) {
        const float2 d = watched->pos - position;
        bodyTarget = gazeTarget = headingOf(d);
        // The creep waits for a low pose and a nearly straight heading, and stops 1.83 m from the
        // sheep or in the last 0.84 s of the stalk.
        if (mode == Mode::stalk && low > 0.86f && remaining > 0.84f && attention == 0 &&
            std::abs(wrap(bodyTarget - heading)) < 0.16f && length(d) > 1.83f) {
            wanted = 0.26f;
            moveTo = watched->pos;
        }
    } else if (mode == Mode::nap) {
        bodyTarget = facingRight ? 0.24f : pi - 0.24f;
        gazeTarget = facingRight ? 0.76f : pi - 0.76f;
    } else {
        bodyTarget = facingRight ? 0.48f : pi - 0.48f;
        gazeTarget = pi / 2 + 0.32f * std::sin(2 * std::sin(0.68f * static_cast<float>(clock)));
    }
    // Has to follow the branches above, since it overrides the targets they set.
    if (attention > 0 || mode == Mode::greet) {
        // It looks out at the user.
        bodyTarget = facingRight ? 0.72f : pi - 0.72f;
        gazeTarget = pi / 2;
    }

    // 8. Turning.
    blend(angularSpeed, clamp(3.65f * wrap(bodyTarget - heading), -2.65f, 2.65f), 12, dt);
    // Lying down damps the turn: half at rest it keeps 75 percent, fully at rest none.
    const float turn = angularSpeed * (1 - rest * rest);
    heading = wrap(heading + dt * turn);
    // The neck angle is relative to the body and uses the heading just updated, so the gaze can
    // hold while the body turns beneath it. It aims at most 1.16 rad to either side.
    neckAngle += dt * clamp(6 * (clamp(wrap(gazeTarget - heading), -1.16f, 1.16f) - neckAngle), -3.4f, 3.4f);
    face = heading + neckAngle;
    blend(speed, wanted, 8, dt);

    // 9. Moving.
    float travel = 0;
    if (moveTo && wanted > 0) {
        const float2 d = *moveTo - position;
        const float gap = length(d);
        // Capped at the gap so that a long step lands on the target and doesn't overshoot.
        const float stepLength = std::min(gap, dt * speed);
        const float2 next = gap > 0 ? position + d * (stepLength / gap) : position;
        bool refused = !insideView(scene, next) || next.y < farthestZ || next.y > nearestZ;
        if (!refused) {
            const std::optional<Meadow::Place> nextSpot = scene.screen(Terrain::point(next.x, next.y));
            const std::optional<Meadow::Place> hereSpot =
                scene.screen(Terrain::point(position.x, position.y));
            for (const std::shared_ptr<Sheep>& s : scene.sheep) {
                const float toNext = distance(s->pos, next);
                // A sheep within 0.96 m blocks a step just when the step leads closer to it, so a
                // dog that is already too near can still walk away. The screen test for members'
                // sheep below works the same way.
                if (toNext < 0.96f && toNext < distance(s->pos, position)) {
                    refused = true;
                    break;
                }
                if (!s->member || !nextSpot || !hereSpot) continue;
                const std::optional<Meadow::Spot> feet = scene.spotOf(*s);
                if (feet && crowds(*feet, nextSpot->p, 1.31f, 1.06f) &&
                    distance(feet->feet, nextSpot->p) < distance(feet->feet, hereSpot->p)) {
                    refused = true;
                    break;
                }
            }
        }
        if (refused) {
            // A refused step leaves the position and travel unchanged and drops the goal.
            begin(Mode::watch, 2, std::nullopt);
        } else {
            travel = distance(next, position);
            position = next;
        }
    }

    // 10. Gait.
    const float spin = 0.255f * std::abs(turn) * (1 - rest);
    // A lower pose reaches the full gait at a lower speed: 0.26 m/s gives 0.57 upright, but 1 when
    // fully low.
    blend(gait, std::min((travel / dt + spin) * (2 * low + 2.2f), 1.0f), 13, dt);
    blend(trot, mode == Mode::trot ? 1.0f : 0.0f, 6, dt);
    const float advanced = stride + (travel + dt * spin) / cycleLength();
    stride = advanced - std::floor(advanced);
    moveFeet(dt, turn, travel);
}

// In a shared room every member's dog walks the same legs: 19 s from one spot to the next, each spot drawn from the
// room's seed and the leg's number, resting at the spot for the last third of the leg.
void Collie::sharedStep(float dt, double time, std::uint64_t seed) {
    constexpr double legSeconds = 19;
    auto spot = [seed](std::int64_t leg) {
        // A spot depends just on the seed and the leg number, so the end of one leg is the start
        // of the next and the path has no breaks. x has to be drawn before z for all dogs to
        // agree.
        SplitMix64 draw(seed ^ static_cast<std::uint64_t>(leg));
        const float x = draw.range(-3.2f, 3.2f);
        const float z = draw.range(-15.6f, -11.6f);
        return float2{x, z};
    };
    // At time 50 the leg is 2, begun at 38, and into is 12 / 19 = 0.63, shortly before the walk
    // ends at 0.66.
    const auto leg = static_cast<std::int64_t>(std::floor(time / legSeconds));
    const float into = static_cast<float>((time - static_cast<double>(leg) * legSeconds) / legSeconds);
    const float2 from = spot(leg);
    const float2 to = spot(leg + 1);
    const float walked = smoothstep(clamp(into / 0.66f, 0, 1));
    const float2 target = mix(from, to, walked);
    const float travel = distance(target, position);
    const bool moving = into < 0.66f && travel > 0.0001f;
    const float wantedHeading = moving ? headingOf(target - position) : heading;
    const float turn = dt > 0 ? wrap(wantedHeading - heading) / dt : 0;
    heading = wantedHeading;
    face = heading;
    neckAngle = 0;
    clock += dt;
    // A jump of the shared clock puts the dog on its spot at once rather than walking it there.
    position = target;
    // A held dog keeps its mode, though its position still follows the shared clock.
    if (!held) {
        const Mode next = moving ? Mode::walk : Mode::sit;
        if (next != mode) begin(next, legSeconds, std::nullopt);
    }
    blend(sit, mode == Mode::sit ? 1.0f : 0.0f, 4.2f, dt);
    rest = 0;
    low = 0;
    const float d = std::max(dt, 0.0001f);
    // A move of 0.5 m or more counts as a jump, so it doesn't set the legs running.
    const float moved = travel < 0.5f ? travel : 0.0f;
    blend(gait, std::min(moved / d * 2.2f, 1.0f), 13, dt);
    blend(trot, 0, 6, dt);
    const float advanced = stride + moved / cycleLength();
    stride = advanced - std::floor(advanced);
    // The heading was set at once, so the turn rate can be huge; the feet get it limited as in
    // step.
    moveFeet(dt, clamp(turn, -2.65f, 2.65f), moved);
}

} // namespace fernlow::scene
