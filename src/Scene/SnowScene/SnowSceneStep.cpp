/*
 * Advances the whole scene by one time step. step() runs the parts in a fixed order: sky, cursor
 * stir, tree, star, sheep, snowball and finally the loose snow and flakes. Sheep and ball are
 * small state machines on their mode and phase, partly driven by the pointer code through cursor,
 * grip and hovered. The parts affect each other through shared state: kicks to leanVel and
 * squashVel, timers, and the powder and hollows lists to which many of them append. The loose snow
 * comes last, so powder made earlier in a step is moved and cut to its limit in that same step.
 */
#include "SceneBase/Terrain.h"
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2 * pi;
constexpr float H = ChristmasTree::height;
constexpr float R = ChristmasTree::radius;
// Doubles as the mark of a sheep's bed: moveIntoEmptyBed compares lives with it, while ball tracks
// live 45. Keep the lives of other marks different.
constexpr float bedLife = 40;
constexpr std::size_t maxPowder = 420;
constexpr std::size_t maxHollows = 320;

// Moves p out to exactly `gap` from `from`, along the line between them (along +x when they coincide).
float2 pushedOut(float2 p, float2 from, float gap) {
    const float2 d = p - from;
    const float l = length(d);
    const float2 dir = l < 0.001f ? float2{1, 0} : d / l;
    return from + dir * gap;
}

// A vector of length 7 with a limit of 3.5 is halved. A zero vector comes back unchanged and is
// not divided.
float2 shortened(float2 v, float most) {
    const float l = length(v);
    return l > most ? v * (most / l) : v;
}

} // namespace

void ChristmasSimulation::step(float dt) {
    // After a stall of 0.2 s the scene advances only 0.05 s. It loses time, but the springs below
    // do not get a step large enough to make them blow up.
    dt = std::min(dt, 0.05f);
    time += dt;
    sky->step(dt);
    stepStir(dt);
    stepTree(dt);
    stepStar(dt);
    stepSheep(dt);
    stepSnowball(dt);
    stepLoose(dt);
}

// The stir follows the speed of the ground point under the cursor and is full from 9 m/s on.
void ChristmasSimulation::stepStir(float dt) {
    float target = 0;
    const std::optional<float3> g = cursor ? camera.groundPoint(*cursor / size) : std::nullopt;
    if (!g) {
        // Without a previous point the next speed is 0, so a returning cursor causes no jolt.
        // cursorGround keeps its last place while the stir dies away there.
        lastCursorGround.reset();
    } else {
        const float2 ground = g->xz();
        const float speed = lastCursorGround ? distance(ground, *lastCursorGround) / std::max(dt, 0.0001f) : 0;
        lastCursorGround = ground;
        cursorGround = ground;
        target = std::min(speed / 9, 1.0f);
    }
    // Rises quickly and fades slowly. The factor is held at 1, here and in the similar lines
    // below, so that a long step cannot overshoot the target.
    const float k = cursorStir < target ? 14.0f : 2.2f;
    cursorStir += (target - cursorStir) * std::min(dt * k, 1.0f);
}

void ChristmasSimulation::stepTree(float dt) {
    const float m = ppm(treeDepth);
    float acceleration = 0;
    if (grip && grip->kind == Grip::Kind::tree && grabX && cursor) {
        const float pull = (cursor->x - *grabX) / m;
        // tanh bounds the pull, so the tree leans at most 0.55 beyond its lean at the grab,
        // however far the pointer goes. Pulling 1 m gives 0.55 * 0.76, about 0.42.
        const float goal = leanAtGrab + 0.55f * std::tanh(pull * 0.55f / 0.55f);
        acceleration = 260 * (goal - lean) - 26 * leanVel;
    } else {
        // A damped spring of 0.85 Hz with a damping ratio of 0.09.
        constexpr float omega = 5.340707f;
        acceleration = -omega * omega * lean - 2 * 0.09f * omega * leanVel;
    }
    // The speed is updated first and the new speed then moves the lean. With the old speed the
    // weakly damped spring would gain energy from step to step.
    leanVel += dt * acceleration;
    lean += dt * leanVel;

    // Swings count while they keep changing direction fast enough; four bring the snow down.
    if (std::fabs(leanVel) > 0.9f) {
        if ((leanVel > 0) != (lastSwing > 0)) shakes += 1;
        lastSwing = leanVel;
    }
    // The count drains by 0.7 per second, so reversals more than about 1.4 s apart do not add up.
    shakes = std::max(shakes - 0.7f * dt, 0.0f);
    avalancheCooldown = std::max(avalancheCooldown - dt, 0.0f);

    const float3 sideways = camera.right * lean;
    // Comparing with exactly 0 works because the cooldown is clamped to 0 above.
    if (shakes >= 4 && avalancheCooldown == 0) {
        shakes = 0;
        avalancheCooldown = 6;
        for (int i = 0; i < 110; ++i) {
            Powder g;
            const float h = rng.range(0.4f, H - 0.2f);
            const float a = rng.range(0, twoPi);
            const float r = ChristmasTree::crown(h);
            const float k = rng.range(0.6f, 1);
            // Each lump starts in the outer part of the crown at its height, shifted by the sway
            // there, so it comes off the tree as it leans now.
            g.pos = tree.base + float3{r * k * std::cos(a), h, r * k * std::sin(a)} +
                    sideways * ChristmasTree::bend(h / H);
            g.vel.x = std::cos(a) * rng.range(0.2f, 0.8f);
            g.vel.y = rng.range(-0.5f, 0.4f);
            g.vel.z = std::sin(a) * rng.range(0.2f, 0.8f);
            g.size = rng.range(0.04f, 0.1f);
            g.grow = rng.range(0.06f, 0.2f);
            g.life = rng.range(1.2f, 2.2f);
            g.seed = rng.unit();
            g.opacity = rng.range(0.22f, 0.45f);
            powder.push_back(g);
        }
        for (const auto& s : sheep) {
            // Sheep within 2.8 m of the branches are snowed on, except a carried one. Sleepers are
            // woken here directly and not as startled, since that would shake the new cap off at
            // once.
            if (s->mode == Mode::carried || distance(s->pos, tree.base.xz()) >= R + 2.8f) continue;
            s->cap = 1;
            if (s->mode == Mode::asleep) {
                s->mode = Mode::awake;
                s->timer = rng.range(7, 12) + 0.3f;
                s->lookGoal = rng.range(-0.4f, 0.4f);
            }
            s->squashVel -= 2;
        }
    }

    // A swaying tree sheds a little dust on the side facing the viewer.
    dustTimer -= dt * std::min(18 * std::fabs(leanVel), 40.0f);
    const float facing = std::atan2(camera.position.z - tree.base.z, camera.position.x - tree.base.x);
    while (dustTimer < 0) {
        // Adding 1 instead of resetting carries the remainder over, so the rate is the same at any
        // step length.
        dustTimer += 1;
        Powder g;
        const float h = rng.range(0.5f, H - 0.3f);
        const float a = facing + rng.range(-1.3f, 1.3f);
        const float r = ChristmasTree::crown(h);
        const float k = rng.range(0.75f, 1);
        g.pos = tree.base + float3{r * k * std::cos(a), h, r * k * std::sin(a)} +
                sideways * ChristmasTree::bend(h / H);
        g.vel.x = rng.range(-0.2f, 0.2f);
        g.vel.y = rng.range(-0.3f, 0.1f);
        g.vel.z = rng.range(-0.2f, 0.2f);
        g.size = rng.range(0.03f, 0.07f);
        g.grow = rng.range(0.05f, 0.15f);
        g.life = rng.range(1, 1.8f);
        g.seed = rng.unit();
        g.opacity = rng.range(0.45f, 0.75f);
        powder.push_back(g);
    }

    const bool treeHeld = hovered == HitTarget::tree() || (grip && grip->kind == Grip::Kind::tree);
    treeGlow += std::min(5 * dt, 1.0f) * ((treeHeld ? 1.0f : 0.0f) - treeGlow);
    const bool onTree = star.kind == StarState::Kind::onTree;
    if (!onTree) starSpin += dt * 1.2f;
    const bool starLit = hovered == HitTarget::treeStar() || !onTree;
    starGlow += std::min(4 * dt, 1.0f) * ((starLit ? 1.0f : 0.0f) - starGlow);
}

// Moves the star according to its state. In flight and on a sheep it follows a target that is
// worked out anew in each step, so it still arrives when the tree or the sheep has moved.
void ChristmasSimulation::stepStar(float dt) {
    switch (star.kind) {
    case StarState::Kind::flying: {
        const float2 seat = starSeatScreen();
        const float u = star.t + dt / 1.3f;
        const float p = std::min(u, 1.0f);
        // The sine is negative and y grows downwards, so the path bows upwards, by 14 percent of
        // the window height at half time.
        const float arc = std::sin(-pi * p) * 14 * size.y / 100;
        const float x = std::max(p, 0.0f);
        const float q = x * x * (3 - 2 * x);
        starPos = star.from + (seat - star.from) * q + float2{0, arc};
        if (u >= 1) {
            star = StarState::onTree();
            // The landing gives the tree a small nudge, and sheep that are awake get at most 1.5
            // to 4 s more before they doze off.
            leanVel += 0.25f;
            for (const auto& s : sheep) {
                if (s->mode == Mode::awake) s->timer = std::min(s->timer, rng.range(1.5f, 4));
            }
        } else {
            star.t = u;
        }
        break;
    }
    case StarState::Kind::carried:
        if (cursor) {
            // A spring just short of critical damping: the star trails the pointer slightly and
            // settles with hardly any swing.
            starVel += (( *cursor - starPos) * 320 - starVel * 32) * dt;
            starPos += starVel * dt;
        }
        break;
    case StarState::Kind::onTree:
        starSpin += std::min(3 * dt, 1.0f) * (0 - starSpin);
        break;
    case StarState::Kind::crowning: {
        const std::shared_ptr<Sheep> s = sheepWithID(star.sheep);
        // If the wearer is gone or is being carried, the star stays where it is while its time
        // runs on.
        if (s && s->mode != Mode::carried) {
            if (const auto f = sheepScreen(*s)) {
                const float m = f->ppm;
                // The head lies 0.439 m along the heading and sinks as the sheep grazes. At 100
                // points per metre, facing right, with graze and hop 0 and sink 1, it is 43.9
                // points right of the feet and 67 above them.
                const float2 head{f->point.x + 0.439f * std::cos(s->heading) * m,
                                  f->point.y - (0.75f - 0.26f * s->graze + s->hop - 0.08f * s->sink) * m};
                starPos += (head - starPos) * std::min(12 * dt, 1.0f);
                // Keeps the wearer from falling asleep under the star.
                s->timer = std::max(s->timer, 2.0f);
                s->eyes = 0;
            }
        }
        star.left -= dt;
        if (star.left <= 0) star = StarState::flying(starPos, 0);
        break;
    }
    }
}

void ChristmasSimulation::stepSheep(float dt) {
    const bool starAway = star.kind == StarState::Kind::flying || star.kind == StarState::Kind::carried;
    const std::optional<float2> brush = grip ? std::nullopt : cursor;

    // Landing and moving beds may append to the list; walk it by index over the sheep there were.
    const std::size_t count = sheep.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<Sheep> keep = sheep[i];
        Sheep& s = *keep;
        s.sleepingFleece.relax(dt);
        // A stroke needs two different cursor positions. brushStart is moved on only after the
        // loop, so every sleeping sheep is brushed with the same stroke.
        if (s.mode == Mode::asleep && brush && brushStart && *brush != *brushStart) {
            if (const auto f = sheepScreen(s)) {
                s.sleepingFleece.brush(*brushStart, *brush, f->point, f->ppm, 0.47f,
                                       0.39f + 0.1f * std::fabs(std::cos(s.heading)));
            }
        }
        s.born = std::min(s.born + 1.2f * dt, 1.0f);
        s.breath += dt * (s.mode == Mode::asleep ? 1.3f : 2.4f);
        // A spring around 1 that bounces a few times. Other methods only add to squashVel and
        // leave the shape to settle here.
        s.squashVel += dt * (140 * (1 - s.squash) - 9 * s.squashVel);
        s.squash += dt * s.squashVel;

        switch (s.mode) {
        case Mode::carried: {
            s.eyes = std::max(s.eyes - 6 * dt, 0.0f);
            s.graze += std::min(6 * dt, 1.0f) * (0.05f - s.graze);
            s.kick += 9 * dt;
            s.sink = 0;
            s.hop += std::min(10 * dt, 1.0f) * (0.32f - s.hop);
            if (cursor) {
                if (const auto f = sheepScreen(s)) {
                    const float m = f->ppm;
                    // Undoes the hold taken in pointerDown, then goes down by the hop to the
                    // ground below the sheep. With m = 100, hold.y = -0.45 and hop = 0.32, that
                    // point is 45 + 32 = 77 points under the cursor.
                    const float2 feet = *cursor - s.hold * m + float2{0, s.hop * m};
                    if (const auto g = camera.groundPoint(feet / size)) {
                        const float d = viewDepth(*g);
                        // If the pointer leads too near, too far or off the ground, the sheep
                        // stays over its last place.
                        if (d >= 4 && d <= 40) s.pos += (g->xz() - s.pos) * std::min(14 * dt, 1.0f);
                    }
                }
            }
            s.lookGoal = 0;
            break;
        }
        case Mode::falling:
            s.hopVel -= 9.8f * dt;
            s.hop += dt * s.hopVel;
            s.kick += 6 * dt;
            if (s.hop <= 0) land(s);
            break;
        case Mode::awake: {
            s.eyes = std::max(s.eyes - 4 * dt, 0.0f);
            s.graze += std::min(4 * dt, 1.0f) * (0 - s.graze);
            s.sink = std::min(s.sink + 1.5f * dt, 1.0f);
            s.timer -= dt;
            const auto f = starAway ? sheepScreen(s) : std::nullopt;
            if (f) {
                // A sheep watching the star stays awake.
                s.lookGoal = clamp((starPos.x - f->point.x) / (0.22f * size.y), -1, 1);
                s.timer = std::max(s.timer, 1.5f);
            } else if (s.timer <= 0) {
                s.mode = Mode::asleep;
                s.squashVel -= 1.2f;
            }
            break;
        }
        case Mode::asleep:
            s.eyes = std::min(s.eyes + 0.8f * dt, 1.0f);
            s.graze += std::min(1.2f * dt, 1.0f) * (0.12f - s.graze);
            s.sink = std::min(s.sink + 1.5f * dt, 1.0f);
            // A bare sheep needs 150 s of sleep to gather a full cap.
            s.cap = std::min(s.cap + dt / 150, 1.0f);
            if (s.timer < 0) {
                // A stirred sleeper keeps glancing at its lifted neighbour until it decides about the empty bed.
                s.timer += dt;
                if (s.timer >= 0) {
                    s.timer = 0;
                    s.lookGoal = 0;
                    moveIntoEmptyBed(s);
                }
            } else {
                s.lookGoal = 0;
            }
            break;
        }
        s.look += std::min(3 * dt, 1.0f) * (s.lookGoal - s.look);
    }
    brushStart = brush;
}

void ChristmasSimulation::land(Sheep& s) {
    s.hop = 0;
    s.hopVel = 0;
    s.mode = Mode::awake;
    s.timer = rng.range(3, 6);
    s.squashVel -= 3.5f;
    s.sink = 0.2f;
    burst(Terrain::point(s.pos.x, s.pos.y), 16, 0, {1.1f, 1.1f, 1.1f});
    for (const auto& other : sheep) {
        if (other.get() == &s) continue;
        if (distance(s.pos, other->pos) < 1.5f) s.pos = pushedOut(s.pos, other->pos, 1.5f);
    }
    // The tree is handled last, so its gap holds even when a neighbour has just pushed the sheep
    // towards the trunk.
    if (distance(s.pos, tree.base.xz()) < R + 0.6f) s.pos = pushedOut(s.pos, tree.base.xz(), R + 0.6f);
}

void ChristmasSimulation::moveIntoEmptyBed(Sheep& s) {
    const Hollow* bed = nullptr;
    // Searches from the newest mark back and takes the first bed younger than 20 s within 4.5 m,
    // the same reach that lift uses to choose the neighbour.
    for (auto it = hollows.rbegin(); it != hollows.rend(); ++it) {
        if (it->life == bedLife && it->age < 20 && distance(it->pos, s.pos) <= 4.5f) {
            bed = &*it;
            break;
        }
    }
    if (!bed) return;
    // Copied because push_back below may move the list's storage, after which bed would no longer
    // be valid.
    const float2 centre = bed->pos;
    const float angle = bed->angle;
    const bool taken = std::any_of(sheep.begin(), sheep.end(), [&](const std::shared_ptr<Sheep>& other) {
        return other.get() != &s && distance(other->pos, centre) < 1;
    });
    if (taken) return;
    // The sheep leaves a bed of its own behind, which a later sleeper may take in turn.
    Hollow left;
    left.pos = s.pos;
    left.size = {0.42f, 0.62f};
    left.angle = s.heading;
    left.depth = 1;
    left.life = bedLife;
    left.seed = rng.unit();
    hollows.push_back(left);
    // Done before the move, so the powder flies up from the old place.
    if (s.cap > 0.2f) shakeOff(s);
    s.pos = centre;
    s.heading = angle;
    s.sink = 0.3f;
    s.squashVel += 1.5f;
    // The bed is occupied now, so its mark goes; the margin of 0.05 m leaves the one just left
    // behind, unless the two coincide.
    std::erase_if(hollows, [&](const Hollow& h) { return h.life == bedLife && distance(h.pos, centre) <= 0.05f; });
}

// A ball goes from appearing to resting; pointerDown sets it rolling and pointerUp coasting. When
// it stops it either rests again or hatches, and after hatching it starts over as appearing.
void ChristmasSimulation::stepSnowball(float dt) {
    Snowball& ball = snowball;
    ball.wobble *= std::max(1 - 3 * dt, 0.0f);
    bool hatched = false;
    switch (ball.phase) {
    case Snowball::Phase::hatching:
        ball.phaseTime += dt;
        ball.wobble = 0.5f + 0.5f * std::sin(26 * ball.phaseTime) * std::min(ball.phaseTime, 1.0f);
        if (ball.phaseTime > 1.3f) {
            // Uses the ball's radius, so it has to come before the radius is set to 0.
            burst(Terrain::point(ball.pos.x, ball.pos.y), 40, ball.radius, {1.3f, 1.8f, 1.3f});
            std::shared_ptr<Sheep> lamb = makeSheep(ball.pos, Mode::awake);
            lamb->born = 0;
            lamb->sink = 0;
            lamb->timer = rng.range(5, 8);
            lamb->squashVel += 4;
            lamb->cap = 0;
            sheep.push_back(std::move(lamb));
            // The ball waits out of sight until the next one is placed.
            ball.radius = 0;
            ball.phase = Snowball::Phase::appearing;
            ball.phaseTime = -9;
            nextBall = rng.range(6, 10);
            hatched = true;
        }
        break;
    case Snowball::Phase::appearing:
        ball.phaseTime += dt;
        if (ball.phaseTime >= 1) {
            ball.phase = Snowball::Phase::resting;
            ball.phaseTime = 0;
        }
        break;
    case Snowball::Phase::rolling: {
        const std::optional<float3> g = cursor ? camera.groundPoint(*cursor / size) : std::nullopt;
        const float d = g ? viewDepth(*g) : 0;
        if (g && d >= 3.5f && d <= 30) {
            // Steers at 6 times the offset, at most 3.5 m/s, so the ball slows down only within
            // about 0.6 m of the cursor.
            const float2 steer = shortened((g->xz() - ball.pos) * 6, 3.5f);
            ball.vel += (steer - ball.vel) * std::min(10 * dt, 1.0f);
        } else {
            ball.vel *= std::max(1 - 6 * dt, 0.0f);
        }
        roll(dt);
        break;
    }
    case Snowball::Phase::coasting:
        ball.vel *= std::max(1 - 2.8f * dt, 0.0f);
        roll(dt);
        if (length(ball.vel) < 0.05f) {
            ball.vel = {};
            // Hatching needs a radius of 0.27 m and room in the flock; otherwise the ball just
            // rests and can be rolled on.
            if (ball.radius >= 0.27f && static_cast<int>(sheep.size()) < maxSheep) {
                ball.phase = Snowball::Phase::hatching;
                ball.phaseTime = 0;
            } else {
                ball.phase = Snowball::Phase::resting;
            }
        }
        break;
    case Snowball::Phase::resting:
        if (hovered == HitTarget::snowball()) ball.wobble = std::max(ball.wobble, 0.3f);
        break;
    }
    // nextBall counts down while positive and is -1 when nothing is due. hatched keeps the
    // countdown set in this step from starting early.
    if (!hatched && nextBall > 0) {
        nextBall -= dt;
        if (nextBall <= 0) {
            nextBall = -1;
            placeSnowball(false);
        }
    }
}

// Moves the ball by its speed, pushes it out of sheep and trunk, and lets it turn, grow and leave
// tracks by the distance it really covered.
void ChristmasSimulation::roll(float dt) {
    Snowball& ball = snowball;
    const float2 move = ball.vel * dt;
    // Stops here for a ball at rest, so heading is not taken from a zero move.
    if (length(move) < 0.00001f) return;
    float2 p = ball.pos + move;
    for (const auto& s : sheep) {
        if (s->mode != Mode::asleep && s->mode != Mode::awake) continue;
        const float gap = ball.radius + 0.55f;
        if (distance(p, s->pos) < gap) {
            p = pushedOut(p, s->pos, gap);
            if (s->mode == Mode::asleep) wake(*s, true, 0);
        }
    }
    // Less than the full radius of the tree, so the ball can roll in under the lower branches.
    // Each step of contact also nudges the tree.
    const float trunkGap = 0.7f * R + ball.radius;
    if (distance(p, tree.base.xz()) < trunkGap) {
        leanVel += 0.08f;
        p = pushedOut(p, tree.base.xz(), trunkGap);
    }
    const float l = distance(p, ball.pos);
    ball.pos = p;
    ball.roll += l / std::max(ball.radius, 0.05f);
    ball.heading = std::atan2(move.y, move.x);
    // Growth slows towards the limit of 0.62: from a radius of 0.2, one metre adds 0.42 * 0.044,
    // about 0.018.
    ball.radius = std::min(ball.radius + (0.62f - ball.radius) * 0.044f * l, 0.62f);
    ball.sinceTrack += l;
    // Tracks follow at half a radius, but at least 0.09 m apart: a ball of radius 0.3 leaves one
    // every 0.15 m.
    if (ball.sinceTrack > std::max(0.5f * ball.radius, 0.09f)) {
        ball.sinceTrack = 0;
        if (hollows.size() >= maxHollows) {
            // Marks are appended, so the first one with a finite life is the oldest of these.
            // Marks with an infinite life are kept.
            const auto oldest = std::find_if(hollows.begin(), hollows.end(),
                                             [](const Hollow& h) { return std::isfinite(h.life); });
            if (oldest != hollows.end()) hollows.erase(oldest);
        }
        Hollow track;
        track.pos = p;
        track.size = float2{0.55f, 0.4f} * ball.radius;
        track.angle = ball.heading + pi / 2;
        track.depth = 0.45f;
        track.life = 45;
        track.seed = rng.unit();
        hollows.push_back(track);
    }
}

void ChristmasSimulation::stepLoose(float dt) {
    for (Powder& g : powder) {
        g.age += dt;
        g.vel.y -= 2.6f * dt;
        g.vel *= std::max(1 - 1.8f * dt, 0.0f);
        g.pos += g.vel * dt;
        g.size += dt * g.grow;
        const float ground = Terrain::height(g.pos.x, g.pos.z);
        if (g.pos.y < ground) {
            g.pos.y = ground;
            g.vel = {};
        }
    }
    std::erase_if(powder, [](const Powder& g) { return g.age >= g.life; });
    // New grains are at the end, so cutting from the front drops the oldest: of 500 the first 80
    // go.
    if (powder.size() > maxPowder) powder.erase(powder.begin(), powder.end() - maxPowder);

    for (Hollow& h : hollows) {
        if (std::isfinite(h.life)) h.age += dt;
    }
    // Marks with an infinite life do not age above and so are not removed here.
    std::erase_if(hollows, [](const Hollow& h) { return h.age >= h.life; });

    const double t = std::fmod(time, 1000.0);
    const float2 wind = normalize(float2{0.94f, 0.34f});
    const float strength = theme.windStrength;
    for (Flake& f : flakes) {
        const float vx = strength * wind.x + 0.25f * static_cast<float>(std::sin(1.3 * t + f.phase));
        const float vz = strength * wind.y + 0.15f * static_cast<float>(std::cos(0.9 * t + f.phase));
        f.pos += float3{vx, -f.fall, vz} * dt;
        const float depth = viewDepth(f.pos);
        const float sideways = dot(camera.right, f.pos - camera.position);
        // A flake that reaches the ground or leaves the view is replaced in place, so their number
        // stays the same. The factor 1.25 puts the side limit beyond the edge of the picture,
        // where the change is not seen.
        if (f.pos.y < Terrain::height(f.pos.x, f.pos.z) || depth < 0.8f || depth > 42 ||
            std::fabs(sideways) > 1.25f * depth * camera.tanHalfFovX) {
            f = makeFlake(false);
        }
    }
}

// Does nothing for a carried or falling sheep, whose mode belongs to the pointer and to the fall.
// Timer and lookGoal are overwritten, so callers that want other values set them afterwards.
void ChristmasSimulation::wake(Sheep& s, bool startled, float delay) {
    if (s.mode == Mode::carried || s.mode == Mode::falling) return;
    s.mode = Mode::awake;
    s.timer = rng.range(7, 12) + delay;
    if (startled) {
        s.squashVel += 3.2f;
        if (s.cap > 0.2f) shakeOff(s);
    }
    s.lookGoal = rng.range(-0.4f, 0.4f);
}

void ChristmasSimulation::shakeOff(Sheep& s) {
    // More snow gives more grains: a full cap sends up 26, a cap of 0.25 only 14.
    const int n = static_cast<int>(16 * s.cap + 10);
    const float3 f = Terrain::point(s.pos.x, s.pos.y);
    for (int i = 0; i < n; ++i) {
        Powder g;
        g.vel.x = rng.range(-0.9f, 0.9f);
        g.vel.y = rng.range(0.4f, 1.5f);
        g.vel.z = rng.range(-0.6f, 0.6f);
        g.pos.x = f.x + rng.range(-0.35f, 0.35f);
        g.pos.y = f.y + 0.62f - 0.08f * s.sink + rng.range(0, 0.1f);
        g.pos.z = f.z + rng.range(-0.15f, 0.15f);
        g.size = rng.range(0.04f, 0.09f);
        g.grow = rng.range(0.08f, 0.2f);
        g.life = rng.range(0.8f, 1.5f);
        g.seed = rng.unit();
        g.opacity = rng.range(0.55f, 0.9f);
        powder.push_back(g);
    }
    s.cap = 0;
}

// Throws up n grains from a small ring around the point. Each flies outwards along the angle it
// starts at; k scales the speed for each axis, and lift raises the ring above the ground.
void ChristmasSimulation::burst(float3 ground, int n, float lift, float3 k) {
    for (int i = 0; i < n; ++i) {
        Powder g;
        const float a = rng.range(0, twoPi);
        g.pos = {ground.x + 0.25f * std::cos(a), ground.y + lift + 0.05f, ground.z + 0.2f * std::sin(a)};
        g.vel.x = std::cos(a) * rng.range(0.2f, 1) * k.x;
        g.vel.y = rng.range(0.3f, 1) * k.y;
        g.vel.z = std::sin(a) * rng.range(0.2f, 1) * k.z;
        g.size = rng.range(0.05f, 0.12f);
        g.grow = rng.range(0.1f, 0.3f);
        g.life = rng.range(0.7f, 1.4f);
        g.seed = rng.unit();
        g.opacity = rng.range(0.5f, 0.85f);
        powder.push_back(g);
    }
}

} // namespace fernlow::scene
