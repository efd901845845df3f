#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "SceneBase/Motion.h"
#include "Scene/Play/PlayBus.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;
using Mode = Sheep::Mode;

constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.28318531f;
constexpr float gravity = 6.5f;
// A walker that gains less than this share of its planned step is making no headway.
constexpr float headway = 0.08f;
constexpr float giveUpAfter = 1.35f;
// A pointer faster than this over the ground, metres per second, startles the sheep near it.
constexpr float startlingSpeed = 9;

// The damping factors and clamped rates of one pass, which depend on dt alone.
struct Rates {
    float playSettle;  // e^(-10 dt)
    float demoStride;  // e^(-9 dt)
    float demoGraze;   // 1 - e^(-3 dt)
    float demoLook;    // e^(-2.8 dt)
    float headUp;      // e^(-6 dt)
    float strideDown;  // e^(-8 dt)
    float woolFollow;  // min(1.5 dt, 1)
    float dozeOff;     // min(1.6 dt, 1)
    float wakeUp;      // min(0.9 dt, 1)
    float faceFront;   // min(4 dt, 1)
    float sniffTurn;   // min(2.5 dt, 1)
    float grazeFollow; // min(3.5 dt, 1)
    float lookBack;    // min(2 dt, 1)
    float pushApart;   // min(2.5 dt, 1)
    float shoveAside;  // min(2 dt, 1)
    float gaitFollow;  // min(6 dt, 1)
    float gaitFade;    // max(1 - 6 dt, 0)

    explicit Rates(float dt)
        : playSettle(std::exp(-10 * dt)), demoStride(std::exp(-9 * dt)), demoGraze(1 - std::exp(-3 * dt)),
          demoLook(std::exp(-2.8f * dt)), headUp(std::exp(-6 * dt)), strideDown(std::exp(-8 * dt)),
          woolFollow(std::min(1.5f * dt, 1.0f)), dozeOff(std::min(1.6f * dt, 1.0f)), wakeUp(std::min(0.9f * dt, 1.0f)),
          faceFront(std::min(4 * dt, 1.0f)), sniffTurn(std::min(2.5f * dt, 1.0f)),
          grazeFollow(std::min(3.5f * dt, 1.0f)), lookBack(std::min(2 * dt, 1.0f)), pushApart(std::min(2.5f * dt, 1.0f)),
          shoveAside(std::min(2 * dt, 1.0f)), gaitFollow(std::min(6 * dt, 1.0f)), gaitFade(std::max(1 - 6 * dt, 0.0f)) {}
};

// How far the sheep moved this pass by its own legs, and how fast it skips while doing so.
struct Stride {
    float length = 0;
    float skipPace = 0;
};

bool isPairSeat(const Sheep& sheep) { return sheep.member == "daisy" || sheep.member == "iris"; }

// The angle from `heading` to `to`, brought into [-pi, pi].
float turnTowards(float to, float heading) {
    float e = to - heading;
    // A heading wound up over a very long life is first brought near, so that the loops below stay short.
    if (std::fabs(e) > 4 * twoPi) {
        e = std::remainder(e, twoPi);
    }
    while (e > pi) {
        e -= twoPi;
    }
    while (e < -pi) {
        e += twoPi;
    }
    return e;
}

float skipLength(const Sheep& sheep) { return sheep.skip.variation * 0.06f + (sheep.skip.lamb ? 0.48f : 0.56f); }

bool isBusyTrotter(const Sheep& sheep) { return !sheep.member && sheep.mood == Mood::busy && sheep.pace > 0.6f; }

void stopWith(Sheep& sheep, Mode mode, float timer) {
    sheep.target.reset();
    sheep.errand.reset();
    sheep.mode = mode;
    sheep.timer = timer;
}

// One pass over every sheep. Each sheep goes through its steps in a fixed order, and the random draws follow that
// order exactly, so that a scene of a given seed behaves alike every time. Sheep that leave are collected and taken
// out only after the loop, so every query during the pass sees each sheep that began it, where it has got to so far.
class SheepPass {
public:
    SheepPass(Simulation& scene, float dt) : scene(scene), dt(dt), rates(dt) {}

    void run();

private:
    void advance(const std::shared_ptr<Sheep>& sheep);
    void holdOrLeave(const std::shared_ptr<Sheep>& sheep);
    void startleByPointer(Sheep& sheep);
    void dodgeCarriedFile(Sheep& sheep);
    Stride decide(Sheep& sheep, bool hoveredNow);
    void wander(Sheep& sheep);
    Stride move(Sheep& sheep, float d, float speed);
    void graze(Sheep& sheep);
    void keepApart(Sheep& sheep);
    void gait(Sheep& sheep, float2 before, Stride stride);
    void leave(const Sheep& sheep);

    Simulation& scene;
    const float dt;
    const Rates rates;
    std::optional<float2> pointer;
    std::vector<std::shared_ptr<Sheep>> leaving;
};

void SheepPass::run() {
    // While a piece or a sheep is dragged, or the menu is open, the pointer brushes no wool.
    if (!scene.isDragging() && !scene.menu().isOpen()) {
        pointer = scene.pointer().cursor();
    }
    // Sheep created during the pass join in the next one.
    const std::size_t count = scene.flock().sheep().size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<Sheep> sheep = scene.flock().sheep()[i];
        advance(sheep);
    }
    for (const std::shared_ptr<Sheep>& sheep : leaving) {
        leave(*sheep);
    }
    if (!leaving.empty()) {
        std::erase_if(scene.flock().sheep(), [this](const std::shared_ptr<Sheep>& s) {
            return std::find(leaving.begin(), leaving.end(), s) != leaving.end();
        });
        // The scene's own references never point at a sheep that is gone.
        for (const std::shared_ptr<Sheep>& gone : leaving) {
            scene.flock().forget(gone);
            if (scene.menu().sheep() == gone) {
                scene.menu().close();
            }
            if (scene.pointer().hovered() == HitTarget::sheep(gone->id)) {
                scene.pointer().clearHover();
            }
        }
    }
    scene.pointer().setBrushStart(pointer);
}

void SheepPass::advance(const std::shared_ptr<Sheep>& held) {
    Sheep& s = *held;
    if (s.dropAt && scene.updateDrop(s, *s.dropAt)) {
        return; // still on its way down
    }
    if (s.sheltered) {
        if (s.popping) {
            leaving.push_back(held);
        }
        s.walkAmp = 0;
        return;
    }
    if (s.skip.phase > 0) {
        s.skip.phase += dt / skipLength(s);
        if (s.skip.phase >= 1) {
            s.skip.phase = 0;
        }
    }
    if (s.bed) {
        s.bed->step(dt);
    }
    if (held == scene.flock().companion()) {
        s.wear.step(dt, s, Motion::reduced());
    }
    s.sleepingFleece.relax(dt);
    const std::optional<float2>& brushStart = scene.pointer().brushStart();
    if ((s.asleep > 0.3f || s.bed) && pointer && brushStart && *pointer != *brushStart) {
        if (const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(s)) {
            const float a = s.bed ? s.bed->heading : s.heading;
            s.sleepingFleece.brush(*brushStart, *pointer, spot->feet, spot->ppm, s.hop + 0.34f,
                                   0.39f + 0.1f * std::fabs(std::cos(a)));
        }
    }
    if (s.spawn < 1) {
        s.spawn = std::min(s.spawn + dt / 0.55f, 1.0f);
    }
    s.squashVel += dt * ((1 - s.squash) * 150 - 11 * s.squashVel);
    s.squash += dt * s.squashVel;
    if (s.hop > 0 || s.hopVel > 0) {
        s.hopVel -= gravity * dt;
        s.hop += dt * s.hopVel;
        if (s.hop <= 0) {
            s.hop = 0;
            s.hopVel = 0;
            s.squash = 0.86f;
            s.squashVel = 0;
            if (s.hopsLeft > 0) {
                s.hopsLeft -= 1;
                s.hop = 0.001f;
                s.hopVel = 1.15f;
            }
        }
    }
    const bool heldNow = held == scene.flock().heldSheep();
    const bool menuNow = held == scene.menu().sheep();
    // Live play owns the pose of a member's sheep.
    if (s.member && s.play.busy() && !heldNow && !menuNow && !s.popping) {
        s.inflate *= rates.playSettle;
        return;
    }
    if (scene.nuzzleDemo() && s.member) {
        s.walkAmp *= rates.demoStride;
        const float t = static_cast<float>(scene.time);
        const bool grazes = scene.time > s.play.stayUntil + 1.2 && s.member != scene.circle.me &&
                            std::sin(0.81f * t + 3 * s.seed) > 0.15f;
        s.graze += rates.demoGraze * ((grazes ? 1.0f : 0.0f) - s.graze);
        s.look *= rates.demoLook;
        return;
    }
    if (!s.member) {
        if (s.mood) {
            s.wool += (circle::wool(*s.mood) - s.wool) * rates.woolFollow;
            const float sleepy = *s.mood == Mood::tired ? 1.0f : 0.0f;
            s.asleep += (sleepy - s.asleep) * (sleepy > s.asleep ? rates.dozeOff : rates.wakeUp);
        }
        scene.express(s, dt);
    }
    if (scene.time < s.pantUntil) {
        const float fading = std::min(static_cast<float>((s.pantUntil - scene.time) / 1.5), 1.0f);
        s.squashVel += dt * static_cast<float>(std::sin(13 * scene.time)) * 7 * fading;
    }
    if (scene.menu().opensOnHold() && (heldNow || menuNow) && !s.popping) {
        if (heldNow && !scene.menu().isOpen()) {
            scene.menu().hold(held, dt);
        }
        s.inflate = std::min(s.inflate + dt * 0.3f / 0.42f, 0.3f);
        s.graze *= rates.headUp;
        s.walkAmp *= rates.strideDown;
        s.look += (0 - s.look) * rates.faceFront;
        return;
    }
    if (heldNow || s.popping) {
        holdOrLeave(held);
        return;
    }
    s.inflate = std::max(s.inflate - dt / 0.32f, 0.0f);
    if (s.route) {
        const FlockPath::Pose pose = s.route->pose(scene.members().sharedTime(), s.mood);
        scene.walkShared(s, pose.position, pose.direction, pose.progress < 1, dt);
        return;
    }
    if (s.member && scene.circle.flock) {
        if (const circle::CircleMember* record = scene.circle.member(*s.member)) {
            if (s.play.stayUntil > scene.time) {
                return;
            }
            const Simulation::SharedPose pose = scene.sharedMemberPose(*s.member, *record);
            scene.walkShared(s, pose.position, pose.direction, pose.walking, dt);
            return;
        }
    }
    // On Christmas Eve the flock lies in its beds.
    if (scene.theme.isNoel() && !s.member) {
        s.mode = Mode::grazing;
        s.target.reset();
        s.walkAmp = 0;
        s.look = 0;
        return;
    }
    const bool hoveredNow = scene.pointer().hovered() == HitTarget::sheep(s.id);
    startleByPointer(s);
    dodgeCarriedFile(s);
    const float2 before = s.pos;
    s.timer -= dt;
    const Stride stride = decide(s, hoveredNow);
    graze(s);
    keepApart(s);
    gait(s, before, stride);
}

// A held sheep puffs up and floats away; one sent to the sky rises as it puffs up.
void SheepPass::holdOrLeave(const std::shared_ptr<Sheep>& held) {
    Sheep& s = *held;
    s.inflate = std::min(s.inflate + (s.popping ? dt / 0.45f : dt / 1.65f), 1.0f);
    if (s.ascending) {
        if (s.hop == 0) {
            s.hop = 0.001f;
        }
        s.hopVel = s.inflate * 2.4f + 0.8f;
    }
    s.graze *= rates.headUp;
    s.walkAmp *= rates.strideDown;
    if (s.inflate < 1) {
        return;
    }
    if (held == scene.flock().heldSheep()) {
        scene.flock().setHeldSheep(nullptr);
        scene.pointer().clearHover();
    }
    // A shared sheep let go by the pointer leaves the room for everyone.
    if (s.route && !s.popping && scene.circle.flock) {
        scene.circle.flock->edit(s.route->id, std::nullopt, true);
    }
    leaving.push_back(held);
}

void SheepPass::startleByPointer(Sheep& s) {
    if (s.play.stayUntil > scene.time) {
        return;
    }
    if (s.member && PlayBus::peers().contains(*s.member)) {
        return; // a live partner's sheep answers to play, not to a sweep
    }
    // The user's own sheep holds still while touches wait beside it or the pointer is on them.
    if (s.member && s.member == scene.circle.me) {
        const std::optional<HitTarget>& hovered = scene.pointer().hovered();
        const bool onDews =
            hovered && (hovered->kind() == HitTarget::Kind::dew || hovered->kind() == HitTarget::Kind::bubble);
        if (!scene.stage().dews().isEmpty() || onDews) {
            return;
        }
    }
    const PointerTrack& pointer = scene.pointer();
    if (!(pointer.cursorSpeed() > startlingSpeed) || !(distance(s.pos, pointer.cursorGround()) < 3.2f) ||
        s.mode == Mode::fleeing || s.spawn < 1 || !(s.asleep < 0.5f)) {
        return;
    }
    const float2 v = s.pos - pointer.cursorGround();
    const float away = length(v);
    const float2 direction = away > 0.05f ? v / away : float2{1, 0};
    const float2 t = s.pos + direction * (scene.rng.unit() * 2 + 2.5f);
    if (scene.isStandable(t, s.pos)) {
        s.target = t;
        s.mode = Mode::fleeing;
        s.hop = 0.001f;
        s.hopVel = 1.3f;
    }
}

void SheepPass::dodgeCarriedFile(Sheep& s) {
    if (s.play.stayUntil > scene.time || s.spawn < 1 || s.mode == Mode::fleeing) {
        return;
    }
    const std::optional<Guests::Passing> passing = scene.guests().carriedPast(s.pos);
    if (!passing) {
        return;
    }
    const float n = passing->nearness;
    const float side = passing->side;
    if (n < 1.15f && s.mode != Mode::stepping) {
        const float across = side * (scene.rng.unit() * 0.4f + 0.7f);
        const float back = scene.rng.unit() * 0.35f - 0.25f;
        const float2 t = s.pos + float2{across, back};
        if (scene.isStandable(t, s.pos)) {
            s.target = t;
            s.mode = Mode::stepping;
            s.errand.reset();
            s.look = -side;
        }
    } else if (n >= 1.15f && n < 3.4f && s.mode == Mode::grazing && scene.time - s.noticed > 4) {
        scene.lookUp(s, passing->ground);
        s.look = clamp((4.4f - n) * side * -0.5f, -1, 1);
    }
}

Stride SheepPass::decide(Sheep& s, bool hoveredNow) {
    SplitMix64& rng = scene.rng;
    switch (s.mode) {
    case Mode::alert:
        if (hoveredNow) {
            s.timer = std::max(s.timer, 0.6f);
            s.look = clamp((scene.pointer().cursorGround().x - s.pos.x) / 1.5f, -1, 1);
        }
        if (s.timer > 0) {
            return {};
        }
        s.mode = Mode::grazing;
        s.timer = isBusyTrotter(s) ? 0.0f : rng.unit() * 13 + 5;
        return {};
    case Mode::grazing:
        if (hoveredNow && s.asleep < 0.5f) {
            s.mode = Mode::alert;
            s.timer = 1.2f;
            return {};
        }
        if (s.timer > 0) {
            return {};
        }
        if (s.member) {
            s.timer = rng.unit() * 5 + 4;
            if (s.asleep < 0.5f && rng.unit() < 0.35f) {
                s.mode = Mode::alert;
                s.timer = rng.unit() * 1.6f + 1.4f;
                s.look = rng.unit() * 2 - 1;
            }
            return {};
        }
        if (s.asleep > 0.5f) {
            s.timer = rng.unit() * 5 + 4; // it dozes on
            return {};
        }
        if (isBusyTrotter(s)) {
            scene.run(s);
            return {};
        }
        if (rng.unit() < 0.28f) {
            s.mode = Mode::alert;
            s.timer = rng.unit() * 1.8f + 1.4f;
            s.look = rng.unit() * 2 - 1;
            return {};
        }
        wander(s);
        return {};
    case Mode::sniffing:
        if (s.interest) {
            const float2 towards = *s.interest - s.pos;
            const float e = turnTowards(std::atan2(towards.y, towards.x), s.heading);
            s.heading += clamp(e, -1, 1) * rates.sniffTurn;
            s.look = clamp((s.interest->x - s.pos.x) / 1.5f, -1, 1);
        }
        if (s.timer <= 0) {
            s.mode = Mode::grazing;
            s.timer = rng.unit() * 12 + 8;
            s.interest.reset();
        }
        return {};
    case Mode::walking:
    case Mode::fleeing:
    case Mode::stepping:
        break;
    }

    if (s.mode == Mode::walking && hoveredNow && !s.member && s.asleep < 0.5f &&
        scene.time - scene.pointer().movedAt() < 2) {
        stopWith(s, Mode::alert, 1.2f);
        return {};
    }
    if (!s.target) {
        s.mode = Mode::grazing;
        s.timer = rng.unit() * 10 + 4;
        s.errand.reset();
        return {};
    }
    const float d = distance(s.pos, *s.target);
    float speed = 0;
    switch (s.mode) {
    case Mode::stepping:
        speed = 1.0f;
        break;
    case Mode::fleeing:
        speed = 2.1f;
        break;
    case Mode::grazing:
    case Mode::walking:
    case Mode::alert:
    case Mode::sniffing:
        speed = s.errand ? 0.55f : std::max(s.mood == Mood::busy ? 0.8f : 0.42f, s.pace);
        break;
    }
    if (d < 0.12f) {
        s.target.reset();
        if (s.mode == Mode::walking) {
            std::optional<Guests::Mark> mark;
            if (s.errand) {
                mark = scene.guests().mark(*s.errand);
            }
            if (mark) {
                s.mode = Mode::sniffing;
                s.timer = rng.unit() * 1.2f + 2.6f;
                s.interest = mark->foot;
            } else {
                s.mode = Mode::grazing;
                if (s.mood == Mood::busy) {
                    s.timer = s.pace > 0.6f ? 0.0f : rng.unit() * 2.5f + 1.5f;
                } else {
                    s.timer = rng.unit() * 13 + 5;
                }
            }
        } else {
            s.mode = Mode::alert;
            s.timer = rng.unit() * 1.5f + 1.5f;
        }
        s.errand.reset();
        return {};
    }
    return move(s, d, speed);
}

void SheepPass::wander(Sheep& s) {
    SplitMix64& rng = scene.rng;
    const float a = rng.unit() * twoPi;
    const float r = rng.unit() * 5 + 1.5f;
    float2 c = s.pos + float2{std::cos(a), 0.7f * std::sin(a)} * r;
    // In a cold breeze through the first snow some sheep huddle up to a neighbour.
    const PastureSnow* snow = scene.snowfall();
    if (snow && snow->wind().breeze > 0.62f && snow->wind().opening.x < 0.35f && s.seed < 0.58f) {
        const Sheep* nearest = nullptr;
        float q = 0;
        for (const std::shared_ptr<Sheep>& o : scene.flock().sheep()) {
            if (o.get() == &s || o->member || o->mode != Mode::grazing || o->popping) {
                continue;
            }
            const float d = distance(o->pos, s.pos);
            if (!nearest || d < q) {
                nearest = o.get();
                q = d;
            }
        }
        if (nearest && q > 2.7f && q < 7) {
            c = nearest->pos + (s.pos - nearest->pos) * 1.85f / q;
        }
    }
    // The user's own sheep keeps to the front of the meadow.
    if (scene.flock().companion().get() == &s) {
        c = {clamp(c.x, -4, 4), clamp(c.y, -17, -11)};
    }
    if (s.skip.lamb) {
        if (const std::optional<float2> back = scene.rejoinFlock(s)) {
            s.target = *back;
            s.mode = Mode::walking;
            return;
        }
    }
    if (scene.canGraze(s, c)) {
        s.target = c;
        s.mode = Mode::walking;
    } else {
        s.timer = rng.unit() * 2 + 1;
    }
}

Stride SheepPass::move(Sheep& s, float d, float speed) {
    float2 direction = (*s.target - s.pos) / d;
    if (s.mode == Mode::walking && !s.member) {
        const std::optional<float2> around = scene.walkingDirection(s, *s.target, d);
        if (!around) {
            // Someone already stands there.
            stopWith(s, Mode::grazing, scene.rng.unit() * 2 + 1);
            return {};
        }
        direction = *around;
    }
    const float e = turnTowards(std::atan2(direction.y, direction.x), s.heading);
    const float k = s.mode == Mode::fleeing ? 9.0f : (s.mode == Mode::stepping ? 6.0f : 3.2f);
    s.heading += clamp(e, -1, 1) * std::min(dt * k, 1.0f);

    Stride stride;
    const bool skips = s.mode == Mode::walking && !s.member && !s.errand && (!s.mood || s.mood == Mood::happy) &&
                       s.spawn >= 1 && s.inflate == 0 && s.asleep < 0.05f && s.hop == 0 &&
                       scene.theme.kind == Theme::Kind::pasture;
    if (skips) {
        const float p = s.skip.phase;
        speed += (s.skip.lamb ? 0.48f : 0.61f) * smoothstep(std::min(std::min(p, 1 - p) * 5, 1.0f));
        if (std::fabs(e) < 0.23f || s.skip.phase > 0) {
            stride.skipPace = speed;
        }
    }
    stride.length = std::max(std::cos(e), 0.25f) * std::min(dt * speed, d);
    s.pos += float2{std::cos(s.heading), std::sin(s.heading)} * stride.length;
    return stride;
}

void SheepPass::graze(Sheep& s) {
    float goal = 0;
    switch (s.mode) {
    case Mode::sniffing:
        goal = std::sin(6.5f * s.timer) * 0.16f + 0.6f;
        break;
    case Mode::walking:
        goal = 0.35f;
        break;
    case Mode::grazing:
        goal = s.spawn >= 1 ? 1.0f : 0.0f;
        break;
    case Mode::alert:
    case Mode::fleeing:
    case Mode::stepping:
        break;
    }
    // In the first snow some grazers lift their heads near the edge of the snow.
    const PastureSnow* snow = scene.snowfall();
    if (snow && s.mode == Mode::grazing && !s.member && s.asleep < 0.05f && s.spawn >= 1 && s.seed < 0.39f &&
        !s.popping && !s.play.busy()) {
        const float a = smoothstep((snow->wind().opening.x - 0.25f) / 0.47f);
        const float edge = snow->wind().opening.y - (s.pos.x - 0.32f * (s.pos.y + 16)) + 1.2f + 7 * s.seed;
        const float b = smoothstep((std::fabs(edge) - 0.7f) / 3.7f);
        goal *= 1 - a * (1 - b);
    }
    s.graze += rates.grazeFollow * (goal - s.graze);
    if (s.mode == Mode::grazing) {
        s.look += (0 - s.look) * rates.lookBack;
    }
}

void SheepPass::keepApart(Sheep& s) {
    for (const std::shared_ptr<Sheep>& o : scene.flock().sheep()) {
        if (o.get() == &s || o->popping || o->sheltered || o->dropAt) {
            continue;
        }
        // A member's sheep is never pushed by the flock.
        if (s.member && !o->member) {
            continue;
        }
        const float radius = !s.member && isPairSeat(*o) ? 2.0f : 1.05f;
        const float q = distance(s.pos, o->pos);
        if (q > 0.001f && q < radius) {
            s.pos += (s.pos - o->pos) / q * (radius - q) * rates.pushApart;
        }
    }
    s.pos += scene.guests().shove(s.pos) * rates.shoveAside;
}

void SheepPass::gait(Sheep& s, float2 before, Stride stride) {
    const float l = stride.length;
    if (l == 0 || !s.target) {
        s.blockedTime = 0;
        s.walkAmp *= rates.gaitFade;
        return;
    }
    const float2 target = *s.target;
    const float2 now = s.pos;
    if (distance(before, target) - distance(now, target) < headway * l) {
        s.blockedTime += dt;
        if (s.blockedTime > giveUpAfter) {
            s.blockedTime = 0;
            stopWith(s, Mode::alert, 1.6f);
        }
    } else {
        s.blockedTime = 0;
    }
    const float m = distance(now, before);
    const float g = smoothstep((m / l - 0.06f) / 0.72f);
    s.walkAmp += rates.gaitFollow * (g - s.walkAmp);
    if (g == 0) {
        return;
    }
    if (stride.skipPace > 0 && s.walkAmp > 0.85f) {
        s.skip.walk(m, distance(now, target));
    }
    const float k = (s.mode == Mode::fleeing ? 9.5f : Sheep::walkRadiansPerMetre) / s.sizeFactor();
    if (stride.skipPace > 0 && s.skip.phase >= 0.39f && s.skip.phase < 0.8f) {
        s.walkPhase = 6.534512f - k * (0.8f - s.skip.phase) * skipLength(s) * stride.skipPace;
    } else {
        s.walkPhase += m * k;
    }
    if (s.mode == Mode::fleeing && s.hop == 0) {
        s.hop = 0.001f; // it bounds on
        s.hopVel = 1.1f;
    }
}

// What a sheep leaves behind: a puff of vapour where it stood, and neighbours that look up.
void SheepPass::leave(const Sheep& s) {
    if (const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(s)) {
        const float k = spot->ppm;
        const float2 f = spot->feet;
        const float seed = scene.rng.unit();
        const float coc = s.bed ? 0.0f
                                : scene.camera.cocFraction(spot->depth) * scene.size.x *
                                      (scene.theme.isNoel() ? 0.4f : 1.0f);
        Vapor vapor({f.x, f.y - (s.elevation() + 0.65f) * k}, f, k * 0.59f / (scene.size.y / 100), seed, s, coc);
        vapor.rise = s.ascending ? 2.4f : 1.0f;
        scene.sky().vapors().push_back(vapor);
    }
    for (const std::shared_ptr<Sheep>& o : scene.flock().sheep()) {
        if (o.get() == &s || o->mode != Mode::grazing || distance(o->pos, s.pos) >= 6) {
            continue;
        }
        o->mode = Mode::alert;
        o->timer = scene.rng.unit() * 1.2f + 1.2f;
        o->look = clamp((s.pos.x - o->pos.x) / 3, -1, 1);
    }
}

} // namespace

void Simulation::updateSheep(float dt) { SheepPass(*this, dt).run(); }

} // namespace fernlow::scene
