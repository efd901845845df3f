/*
 * Advances the whole night scene by one time step. step first works out how fast the pointer
 * sweeps over the ground and what it hovers, because the stars and fireflies read those values
 * afterwards. It then moves stars, lights, fireflies and meteors in that order, so a firefly that
 * lands during updateSparks already takes part in stepFireflies of the same step.
 */
#include "Scene/SummerNight/NightSimulation.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float pi = std::numbers::pi_v<float>;

// Takes off one turn at most, so a phase must start below a full turn and grow by less than one
// per call.
float wrapPhase(float phase) { return phase >= twoPi ? phase - twoPi : phase; }

} // namespace

void NightSimulation::step(float dt) {
    // A long frame moves the scene by 0.05 at most: after a pause of 0.2, scene time falls behind
    // instead of jumping.
    const float h = std::min(dt, 0.05f);
    time += h;

    // How fast the pointer sweeps over the ground: quick to stir, slow to calm.
    float speed = 0;
    if (!cursor) {
        // Forgetting the last point makes the speed start from 0 when the pointer comes back,
        // rather than reading the jump as a sweep.
        lastCursorGround.reset();
    } else if (const std::optional<float3> ground = camera.groundPoint(*cursor / size)) {
        const float2 point = ground->xz();
        if (lastCursorGround) speed = distance(point, *lastCursorGround) / std::max(h, 0.0001f);
        lastCursorGround = point;
        cursorGround = point;
    } else {
        lastCursorGround.reset();
    }
    cursorSpeed = speed;
    const float w = std::min(speed / 9, 1.0f);
    // Rising uses the quick rate and falling the slow one. At h = 0.05 and a speed of 4.5, w is
    // 0.5 and the stir goes from 0 to 0.35; with the pointer then still, the next step only lowers
    // it to about 0.31.
    const float k = w > cursorStir ? 14.0f : 2.2f;
    cursorStir += std::min(k * h, 1.0f) * (w - cursorStir);
    if (!dragging && cursor) hovered = hitTest(*cursor);

    stepStars(h);
    updateSparks(h);
    stepFireflies(h);
    stepMeteors(h);
}

void NightSimulation::stepStars(float dt) {
    for (Star& s : stars) {
        s.twinkle.x = wrapPhase(s.twinkle.x + dt * s.rate);
        s.twinkle.y = wrapPhase(s.twinkle.y + dt * s.rate * 1.71f);
        s.born = std::min(s.born + dt / 0.7f, 1.0f);
        const bool lit = !dragging && hovered == HitTarget::star(s.id);
        s.glow += ((lit ? 1.0f : 0.0f) - s.glow) * std::min(8 * dt, 1.0f);
        const bool held = dragging && std::holds_alternative<Spark::Tethered>(dragging->phase) &&
                          std::get<Spark::Tethered>(dragging->phase).star == s.id;
        const bool awaited = std::any_of(sparks.begin(), sparks.end(), [&](const auto& spark) {
            const auto* back = std::get_if<Spark::Returning>(&spark->phase);
            return back && back->star == s.id;
        });
        // While a light is tethered to the star or returning to it, moveSpark sets pull from the
        // gap, and fading it here would work against that.
        if (!held && !awaited) s.pull = std::max(s.pull - 3 * dt, 0.0f);
    }
}

void NightSimulation::stepFireflies(float dt) {
    for (Firefly& f : fireflies) {
        // One soft pulse at the start of each blink cycle.
        f.cycle += dt;
        if (f.cycle > f.period) {
            f.cycle -= f.period;
            f.period = rng.range(2.4f, 5.6f);
        }
        const float blink = f.cycle < 0.95f ? std::sin(pi * f.cycle / 0.95f) : 0.0f;
        if (f.answerIn > 0) {
            f.answerIn -= dt;
            if (f.answerIn <= 0) f.flash = std::max(f.flash, 0.85f);
        }
        f.flash = std::max(f.flash - 0.9f * dt, 0.0f);
        const bool lit = hovered == HitTarget::firefly(f.id);
        f.hover += ((lit ? 1.0f : 0.0f) - f.hover) * std::min(6 * dt, 1.0f);
        const float fade = static_cast<float>(std::min(std::max(time - f.born, 0.0) / 0.35, 1.0));
        // At rest the light is 0.1 and at the peak of a pulse 1. Hovering holds it at 0.9 or more
        // between pulses, and a flash is added on top, so the sum can exceed 1.
        f.light = fade * (std::max(0.1f + 0.9f * blink * blink, 0.9f * f.hover) + f.flash);

        // A quick sweep of the pointer close by frightens it off.
        const float2 away = f.pos.xz() - cursorGround;
        if (cursorSpeed > 6 && f.hurry <= 0 && length(away) < 2.6f) {
            const float2 a = length(away) > 0.05f ? normalize(away) : float2{1, 0};
            const float d = rng.range(2.5f, 4.5f);
            float3 target = Terrain::point(f.pos.x + a.x * d, f.pos.z + a.y * d);
            target.y += rng.range(0.6f, 1.5f);
            if (isFlyable(target)) {
                f.goal = target;
                f.timer = rng.range(3, 6);
            }
            // Set even when no flyable goal was found: the firefly then hurries toward its old
            // goal, and it cannot be startled again until this runs out.
            f.hurry = 1.3f;
            f.flash = std::max(f.flash, 0.6f);
        }
        f.hurry = std::max(f.hurry - dt, 0.0f);
        f.timer -= dt;

        if (f.timer <= 0 || distance(f.pos, f.goal) < 0.25f) {
            const float angle = rng.range(0, twoPi);
            const float reach = rng.range(0.8f, 3.2f);
            float3 target = Terrain::point(f.pos.x + reach * std::cos(angle), f.pos.z + reach * std::sin(angle));
            target.y += std::max(f.lift + rng.range(-0.25f, 0.35f), 0.2f);
            if (isFlyable(target)) {
                f.goal = target;
                f.timer = rng.range(3, 9);
            } else {
                // The old goal is kept, and the short timer brings another try soon.
                f.timer = rng.range(0.4f, 1.2f);
            }
        }

        const bool hurrying = f.hurry > 0;
        const float3 to = f.goal - f.pos;
        const float D = length(to);
        float3 wanted{};
        if (D > 0.001f) {
            const float s = hurrying ? 1.8f : (0.2f + 0.18f * f.seed) * (1 - 0.75f * f.hover);
            // The 0.8 * D limit slows the firefly as it arrives: the hurrying speed of 1.8 is
            // already cut back once the goal is closer than 2.25.
            wanted = to / D * std::min(s, 0.8f * D);
        }
        f.wobble.x = wrapPhase(f.wobble.x + 1.17f * dt);
        f.wobble.y = wrapPhase(f.wobble.y + 1.71f * dt);
        f.wobble.z = wrapPhase(f.wobble.z + 0.99f * dt);
        const float a = 0.13f * (1 - f.hover);
        const float3 target =
            wanted + float3{a * std::sin(f.wobble.x), 0.6f * a * std::sin(f.wobble.y), a * std::cos(f.wobble.z)};
        // A hurrying firefly follows its wanted velocity about three times as readily, so it darts
        // instead of drifting.
        const float r = hurrying ? std::min(5 * dt, 1.0f) : std::min(1.6f * dt, 1.0f);
        f.vel += (target - f.vel) * r;
        f.pos += f.vel * dt;
        const float floor = Terrain::height(f.pos.x, f.pos.z) + 0.12f;
        if (f.pos.y < floor) {
            f.pos.y = floor;
            f.vel.y = std::max(f.vel.y, 0.0f);
        }
    }
}

void NightSimulation::stepMeteors(float dt) {
    for (Meteor& m : meteors) {
        m.age += dt;
        m.head += m.vel * dt;
    }
    std::erase_if(meteors, [](const Meteor& m) { return m.age >= m.life; });

    if (time < nextMeteor) return;
    // Set before the checks below, so a meteor that is turned away still uses up its turn, and the
    // next try comes 80 to 220 seconds later.
    nextMeteor = time + rng.range(80, 220);
    const float u = unitLength();
    const float x = rng.range(0.15f, 0.85f);
    const float y = rng.range(3, 12);
    const float side = rng.unit();
    const float angle = rng.range(0.25f, 0.6f);
    const float speed = rng.range(55, 80);
    const float life = rng.range(0.55f, 0.9f);
    float2 vel{std::cos(angle) * speed * u, std::sin(angle) * speed * u};
    if (side < 0.5f) vel.x = -vel.x;
    const float2 head{x * size.x, y * u};
    // A shooting star that would end behind the land, or start by the moon, is let go.
    if (!isSky(head + vel * life)) return;
    if (moonCentre && distance(head, *moonCentre) < 10 * u + moonRadius) return;
    meteors.push_back({head, vel, 0, life});
}

} // namespace fernlow::scene
