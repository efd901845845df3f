/*
 * Turns presses on the night sky and meadow into moving lights, and carries each light from phase
 * to phase until it becomes a star or a firefly. pointerDown tethers a light to a star or sends a
 * firefly up, and releaseDrag picks the next phase from where the light is let go. updateSparks
 * advances the lights once per step through moveSpark, which also changes the shared stars and
 * fireflies. A held light is owned by both sparks and dragging, so both must let go of it when it
 * ends.
 */
#include "Scene/SummerNight/NightSimulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Springs a light toward a target: stiffness and damping per second squared and per second.
void spring(NightSimulation::Spark& spark, float2 target, float stiffness, float damping, float dt) {
    // The new velocity, not the old one, moves the light. Each caller passes a damping of twice
    // the square root of the stiffness (400 with 40, 169 with 26, 81 with 18, 49 with 14), the
    // critical ratio at which a spring settles without swinging past its target; change the two
    // together.
    spark.vel += ((target - spark.pos) * stiffness - damping * spark.vel) * dt;
    spark.pos += spark.vel * dt;
}

} // namespace

bool NightSimulation::pointerDown(float2 at) {
    // A press that arrives while a light is still held (its release was lost) lets that light go first, so that no
    // light is left hanging on the pointer.
    if (dragging) releaseDrag(at);
    cursor = at;
    const std::optional<HitTarget> hit = hitTest(at);
    if (!hit) return false;
    if (hit->kind() == HitTarget::Kind::firefly) {
        const auto found = std::find_if(fireflies.begin(), fireflies.end(),
                                        [&](const Firefly& f) { return f.id == hit->payload(); });
        if (found == fireflies.end()) return false;
        // A copy, because the erase below destroys the element while sendUp still needs its
        // position and id.
        const Firefly chosen = *found;
        fireflies.erase(found);
        sendUp(chosen);
        hovered.reset();
        return true;
    }
    const Star* s = star(hit->payload());
    if (!s) return false;
    auto spark = std::make_shared<Spark>();
    // The star stays in the sky for now; moveSpark removes it once the light is pulled far enough
    // away. The light holds an id rather than a pointer, since stars can shift in memory.
    spark->phase = Spark::Tethered{s->id};
    spark->pos = s->pos;
    spark->mag = s->mag;
    spark->tint = s->tint;
    spark->warm = 0;
    sparks.push_back(spark);
    dragging = spark;
    hovered = hit;
    return true;
}

void NightSimulation::pointerUp(float2 at) {
    cursor = at;
    releaseDrag(at);
    hovered = hitTest(at);
}

void NightSimulation::releaseDrag(float2 at) {
    if (!dragging) return;
    Spark& spark = *dragging;
    // The reference stays good after this reset because sparks still owns the light.
    dragging.reset();
    if (const auto* held = std::get_if<Spark::Tethered>(&spark.phase)) {
        spark.phase = Spark::Returning{held->star};
        return;
    }
    if (!std::holds_alternative<Spark::Carried>(spark.phase)) return;
    if (isSky(at)) {
        spark.phase = Spark::Settling{};
        return;
    }
    if (const std::optional<float3> ground = camera.groundPoint(at / size)) {
        const float along = dot(camera.forward, *ground - camera.position);
        // This is depth along the view direction, not straight-line distance. Ground outside 3.2
        // to 40 is treated like no ground at all, and the light rises back to the sky.
        if (along >= 3.2f && along <= 40) {
            const float lift = rng.range(0.35f, 0.75f);
            const float3 target = airPoint(*ground, lift);
            spark.fireflyLook = fireflyLookAt(dot(camera.forward, target - camera.position));
            spark.phase = Spark::Falling{target, spark.pos, 0};
            return;
        }
    }
    spark.fireflyLook.reset();
    spark.phase = Spark::Rising{skySpot(at.x), spark.pos, 0, 1.4f};
}

// Starts a rising light where the firefly appears on screen. Removing the firefly is the caller's
// part: both callers erase it first and pass a copy.
void NightSimulation::sendUp(const Firefly& firefly) {
    const std::optional<Camera::Projection> seen = camera.project(firefly.pos);
    if (!seen) return;
    const float2 c = size * seen->uv;
    const float2 to = skySpot(c.x);
    const float duration = rng.range(1.9f, 2.5f);
    const float mag = rng.range(0.7f, 1.15f);
    const float3 tint = starTint();
    auto spark = std::make_shared<Spark>();
    spark->phase = Spark::Rising{to, c, 0, duration};
    spark->pos = c;
    spark->mag = mag;
    spark->tint = tint;
    spark->warm = 1;
    spark->flash = 0.6f;
    spark->fireflyLook = fireflyLookAt(seen->depth);
    sparks.push_back(spark);
    // Its neighbours answer with a flash of their own.
    for (Firefly& other : fireflies) {
        if (other.id != firefly.id && distance(other.pos, firefly.pos) < 5) other.answerIn = rng.range(0.15f, 1.1f);
    }
}

void NightSimulation::updateSparks(float dt) {
    // Lights added during the pass (by the population rule) first move in the next step.
    const std::vector<std::shared_ptr<Spark>> moving = sparks;
    std::vector<const Spark*> finished;
    // The loop walks the copy because a landing may call sendUp, which appends to sparks and could
    // move its storage. The copy also keeps the raw pointers in finished alive until the end.
    for (const std::shared_ptr<Spark>& spark : moving) {
        if (moveSpark(*spark, dt)) finished.push_back(spark.get());
    }
    if (finished.empty()) return;
    auto isFinished = [&](const Spark* s) { return std::find(finished.begin(), finished.end(), s) != finished.end(); };
    if (dragging && isFinished(dragging.get())) dragging.reset();
    std::erase_if(sparks, [&](const std::shared_ptr<Spark>& s) { return isFinished(s.get()); });
}

// Advances one light and answers true when it is finished and must leave sparks. Assigning a new
// phase destroys the value that back or held points to, so read nothing through them afterwards.
bool NightSimulation::moveSpark(Spark& spark, float dt) {
    const float u = unitLength();
    spark.flash = std::max(spark.flash - 1.8f * dt, 0.0f);
    const float2 target = cursor.value_or(spark.pos);

    if (const auto* back = std::get_if<Spark::Returning>(&spark.phase)) {
        Star* home = star(back->star);
        if (!home) {
            spark.phase = Spark::Settling{};
            return false;
        }
        spring(spark, home->pos, 169, 26, dt);
        const float gap = distance(spark.pos, home->pos);
        // Grows with the gap and levels off: 3.5 u gives 0.35, and 7 u or more gives 0.7.
        home->pull = std::min(gap / (7 * u), 1.0f) * 0.7f;
        // Both tests are needed: a fast light crossing the star is not home yet, and a slow one
        // may still be far away.
        if (gap < 0.3f * u && length(spark.vel) < 30) {
            home->pull = 0;
            // Caps born at 0.55 so that stepStars replays the end of the star's appearing, about
            // 0.3 seconds.
            home->born = std::min(home->born, 0.55f);
            return true;
        }
        return false;
    }

    if (const auto* held = std::get_if<Spark::Tethered>(&spark.phase)) {
        Star* home = star(held->star);
        if (!home) return true;
        spring(spark, target, 400, 40, dt);
        const float gap = distance(spark.pos, home->pos);
        home->pull = std::min(gap / (7 * u), 1.0f) * 0.7f;
        if (gap > 7 * u) {
            // Torn free: the star leaves the sky with its light.
            spark.mag = home->mag;
            spark.tint = home->tint;
            spark.flash = 1;
            // Copied out because erase_if shifts the stars, after which home no longer points at
            // this one.
            const int id = home->id;
            std::erase_if(stars, [&](const Star& s) { return s.id == id; });
            spark.phase = Spark::Carried{};
        }
        return false;
    }

    if (std::holds_alternative<Spark::Carried>(spark.phase)) {
        spring(spark, target, 81, 18, dt);
        // It warms toward a firefly's colour as it is carried down over the meadow.
        const float below = clamp((spark.pos.y - landTop(spark.pos.x)) / (25 * u), 0, 1);
        // Eases toward at most 0.45: a light 12.5 u below the land's top edge aims for 0.225.
        spark.warm += std::min(4 * dt, 1.0f) * (0.45f * below - spark.warm);
        return false;
    }

    if (std::holds_alternative<Spark::Settling>(spark.phase)) {
        spring(spark, target, 49, 14, dt);
        spark.warm = std::max(spark.warm - 2 * dt, 0.0f);
        if (length(spark.vel) < 12 && (!cursor || distance(spark.pos, *cursor) < 0.5f * u)) {
            const float2 at = isSky(spark.pos) ? spark.pos : skySpot(spark.pos.x);
            addStar(at, spark.mag, spark.tint, 0.45f);
            return true;
        }
        return false;
    }

    if (auto* fall = std::get_if<Spark::Falling>(&spark.phase)) {
        // Projected anew each step, so the light still meets its spot on the ground if the camera
        // moves.
        const std::optional<Camera::Projection> landing = camera.project(fall->ground);
        if (!landing) return true;
        const float t = fall->t + dt / 0.85f;
        const float2 old = spark.pos;
        spark.pos = fall->from + (size * landing->uv - fall->from) * smoothstep(t) +
                    float2{0, 1.6f * u * std::sin(pi * std::min(t, 1.0f))};
        spark.vel = (spark.pos - old) / std::max(dt, 0.0001f);
        spark.warm = smoothstep((t - 0.05f) / 0.8f);
        if (t < 1) {
            fall->t = t;
            return false;
        }
        const float3 ground = fall->ground;
        Firefly landed = makeFirefly(ground, time);
        landed.flash = 1;
        const int newcomer = landed.id;
        fireflies.push_back(landed);
        for (Firefly& other : fireflies) {
            if (other.id != newcomer && distance(other.pos, ground) < 5) other.answerIn = rng.range(0.25f, 1.2f);
        }
        // The meadow holds only so many: the longest-standing other firefly goes up instead.
        if (static_cast<int>(fireflies.size()) > maxFireflies) {
            auto eldest = fireflies.end();
            for (auto it = fireflies.begin(); it != fireflies.end(); ++it) {
                // The id test keeps the newcomer from being sent straight back up; on equal ages
                // the earlier entry wins.
                if (it->id != newcomer && (eldest == fireflies.end() || it->born < eldest->born)) eldest = it;
            }
            if (eldest != fireflies.end()) {
                const Firefly leaving = *eldest;
                fireflies.erase(eldest);
                sendUp(leaving);
            }
        }
        return true;
    }

    if (auto* rise = std::get_if<Spark::Rising>(&spark.phase)) {
        const float t = rise->t + dt / rise->duration;
        const float a = clamp(t, 0, 1);
        const float2 old = spark.pos;
        // The sideways move waits until t = 0.1 while the climb starts at once. The sway fades
        // with 1 - t, and 9 * mag shifts its phase so that lights of different magnitude swing
        // differently.
        spark.pos = {rise->from.x + smoothstep((t - 0.1f) / 0.9f) * (rise->to.x - rise->from.x) +
                         (1 - t) * 1.6f * u * std::sin(2.4f * pi * t + 9 * spark.mag),
                     rise->from.y + smoothstep(a) * (rise->to.y - rise->from.y)};
        spark.vel = (spark.pos - old) / std::max(dt, 0.0001f);
        spark.warm = 1 - smoothstep((t - 0.15f) / 0.7f);
        if (t < 1) {
            rise->t = t;
            return false;
        }
        // Uses the goal and not spark.pos, since the last step can carry t past 1, where the sway
        // is no longer zero.
        addStar(rise->to, spark.mag, spark.tint, 0.3f);
        return true;
    }
    return false;
}

} // namespace fernlow::scene
