#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;

// Hearts are dropped this long after their time on the pasture clock, sleep marks after this long on the scene's.
constexpr double heartLife = 2.6;
constexpr double zeeLife = 3.2;
// A busy sheep trots at full pace for half an hour, then slows to its tired trot over five minutes.
constexpr double fullTrot = 1800;
constexpr double slowingDown = 300;
// Hovering replays the mood at most this often once its series is over, seconds.
constexpr double reminderGap = 6;

// The way is free: the sheep may stand there and no desktop file covers it.
bool isOpen(const Simulation& scene, float2 p, float2 from) {
    return scene.isStandable(p, from) && !scene.guests().blocks(p);
}

float trotGoal(const Sheep& sheep, double time) {
    if (sheep.mood != Mood::busy) {
        return 0;
    }
    const double e = time - sheep.busySince;
    if (e < fullTrot) {
        return 1.7f;
    }
    return std::max(1.7f - 0.9f * static_cast<float>((e - fullTrot) / slowingDown), 0.8f);
}

} // namespace

void Simulation::showMood(Sheep& sheep, Mood mood, std::optional<Mood> was) {
    if (mood != Mood::tired) {
        sheep.zees.clear();
    }
    // Every change starts with a little bounce and ends what the sheep was about.
    sheep.squash = 0.9f;
    sheep.squashVel = 1.2f;
    sheep.expressLeft = 0;
    sheep.hopsLeft = 0;
    sheep.errand.reset();
    if (was == Mood::busy && mood != Mood::busy && sheep.pace > 1) {
        sheep.pantUntil = time + 6;
    }

    switch (mood) {
    case Mood::calm:
        if (time < sheep.pantUntil) {
            // Out of breath after the trot, it walks it off.
            const float2 t = sheep.pos + 2.0f * float2{std::cos(sheep.heading), std::sin(sheep.heading)};
            if (isOpen(*this, t, sheep.pos)) {
                sheep.target = t;
                sheep.mode = Sheep::Mode::walking;
            } else {
                sheep.target.reset();
                sheep.mode = Sheep::Mode::alert;
                sheep.timer = 4;
            }
        } else {
            sheep.target.reset();
            sheep.mode = Sheep::Mode::grazing;
            sheep.timer = rng.unit() * 8 + 6;
        }
        break;
    case Mood::happy: {
        sheep.hopVel = 1.25f;
        sheep.hop = 0.001f;
        const float2 t = sheep.pos + float2{1.5f, -1.0f};
        if (isOpen(*this, t, sheep.pos)) {
            // A quick dash, bounding as a fleeing sheep does.
            sheep.target = t;
            sheep.mode = Sheep::Mode::fleeing;
        } else {
            sheep.hopsLeft = 2;
            sheep.target.reset();
            sheep.mode = Sheep::Mode::alert;
            sheep.timer = 2.2f;
        }
        sheep.expressLeft = 6;
        sheep.expressGap = 5;
        sheep.expressTimer = 5;
        break;
    }
    case Mood::missing: {
        const double c = circleNow();
        sheep.hearts = {c, c + 0.35, c + 0.7};
        sheep.target.reset();
        sheep.mode = Sheep::Mode::alert;
        sheep.timer = 2.6f;
        sheep.look = clamp((pointer_.cursorGround().x - sheep.pos.x) / 1.5f, -1, 1);
        sheep.expressLeft = 8;
        sheep.expressGap = 3;
        sheep.expressTimer = 3.2f;
        break;
    }
    case Mood::tired:
        sheep.target.reset();
        sheep.mode = Sheep::Mode::grazing;
        sheep.timer = rng.unit() * 4 + 6;
        sheep.squash = 0.8f;
        sheep.squashVel = -0.6f;
        sheep.expressLeft = 8;
        sheep.expressGap = 2.4f;
        sheep.expressTimer = 1.4f;
        break;
    case Mood::busy: {
        sheep.busySince = time;
        sheep.pace = std::max(sheep.pace, 1.0f);
        const float2 t = sheep.pos + float2{2.6f, 1.4f};
        if (isOpen(*this, t, sheep.pos)) {
            sheep.target = t;
            sheep.mode = Sheep::Mode::walking;
        } else {
            run(sheep);
        }
        break;
    }
    }
}

void Simulation::express(Sheep& sheep, float dt) {
    // The pasture clock may be the wall clock: read it only when hearts need it.
    std::optional<double> clock;
    auto circleClock = [&] {
        if (!clock) {
            clock = circleNow();
        }
        return *clock;
    };
    if (!sheep.hearts.empty()) {
        const double c = circleClock();
        std::erase_if(sheep.hearts, [c](double at) { return c - at > heartLife; });
    }
    std::erase_if(sheep.zees, [this](double at) { return time - at > zeeLife; });

    const float goal = trotGoal(sheep, time);
    const float rate = sheep.pace < goal ? 1.5f : 0.45f;
    sheep.pace += (goal - sheep.pace) * std::min(dt * rate, 1.0f);
    if (sheep.pace < 0.05f) {
        sheep.pace = 0;
    }

    if (sheep.bed || !sheep.mood || sheep.spawn < 1 || sheep.popping || menu_.isOn(sheep) ||
        flock_.heldSheep().get() == &sheep) {
        return;
    }
    const Mood mood = *sheep.mood;
    const bool replays = mood == Mood::happy || mood == Mood::missing || mood == Mood::tired;
    if (pointer_.hovers(HitTarget::sheep(sheep.id)) && sheep.expressLeft == 0 &&
        time - sheep.remindedAt > reminderGap && replays) {
        sheep.remindedAt = time;
        sheep.expressLeft = 1;
        sheep.expressTimer = 0.3f;
    }
    if (sheep.expressLeft <= 0) {
        return;
    }
    sheep.expressTimer -= dt;
    if (sheep.expressTimer > 0) {
        return;
    }
    switch (mood) {
    case Mood::happy:
        if (sheep.hop != 0 || sheep.mode == Sheep::Mode::fleeing) {
            sheep.expressTimer = 0.4f; // not while it is in the air: it tries again shortly
            return;
        }
        sheep.hop = 0.001f;
        sheep.hopVel = 1.15f;
        break;
    case Mood::tired:
        if (sheep.asleep <= 0.6f) {
            sheep.expressTimer = 0.5f;
            return;
        }
        sheep.zees.push_back(time);
        break;
    case Mood::missing:
        sheep.hearts.push_back(circleClock());
        break;
    case Mood::calm:
    case Mood::busy:
        sheep.expressLeft = 0;
        return;
    }
    sheep.expressLeft -= 1;
    sheep.expressTimer = sheep.expressGap;
    sheep.expressGap *= 1.45f;
}

} // namespace fernlow::scene
