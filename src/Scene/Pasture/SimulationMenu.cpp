/*
 * Works out what the open sheep menu offers and carries out the choice. menuChoices reads the
 * sheep's present state, and chooseMenuItem asks it again, so a choice that has gone stale closes
 * the menu and changes nothing. The actions take their own shared pointer to the sheep before
 * closeMenu, because they go on changing it afterwards. A mood for the user's own sheep goes out
 * through reports_, a change to a shared flock sheep through circle.flock, and other changes stay
 * in this scene.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;

bool isOwn(const Sheep& sheep, const circle::CircleSnapshot& snapshot) {
    // Without the first test a meadow sheep would pass for the user's own whenever snapshot.me is
    // empty, since two empty optionals compare equal.
    return sheep.member && snapshot.me == sheep.member;
}

} // namespace

std::optional<Simulation::MenuAnchor> Simulation::menuAnchor() const {
    if (!menu_.sheep() || menu_.sheep()->popping) {
        return std::nullopt;
    }
    const std::optional<ScreenRect> area = rect(HitTarget::sheep(menu_.sheep()->id));
    if (!area) {
        return std::nullopt;
    }
    // Centre and half extents: a rectangle from (100, 40) to (160, 80) gives (130, 60) and (30,
    // 20).
    return MenuAnchor{(area->min + area->max) * 0.5f, (area->max - area->min) * 0.5f};
}

std::optional<HitTarget> Simulation::menuTarget() const {
    if (!menu_.sheep()) {
        return std::nullopt;
    }
    return HitTarget::sheep(menu_.sheep()->id);
}

std::vector<SheepChoice> Simulation::menuChoices() const {
    if (!menu_.sheep() || menu_.sheep()->popping || menu_.sheep()->sheltered) {
        return {};
    }
    const Sheep& s = *menu_.sheep();
    if (s.member) {
        if (!isOwn(s, circle)) {
            return {}; // a friend's sheep is theirs to look after
        }
        return {SheepChoice::status(Mood::calm), SheepChoice::status(Mood::happy), SheepChoice::status(Mood::busy),
                SheepChoice::status(Mood::tired), SheepChoice::note(),           SheepChoice::status(Mood::missing)};
    }
    if (s.bed) {
        return {SheepChoice::cloud(), SheepChoice::bedsideHeart(),
                s.bed->awake ? SheepChoice::mood(Mood::tired) : SheepChoice::wake(), SheepChoice::note()};
    }
    // In the Christmas-Eve bedroom the meadow sheep keep still, unless the shared flock walks them.
    const bool canRun = !(theme.isNoel() && !s.route);
    return SheepChoice::ring(menu_.sheep() != flock_.companion(), s.mood, canRun);
}

void Simulation::chooseMenuItem(const SheepChoice& choice, const std::function<void()>& writeNote) {
    const std::shared_ptr<Sheep> s = menu_.sheep();
    const std::vector<SheepChoice> offered = menuChoices();
    if (!s || std::find(offered.begin(), offered.end(), choice) == offered.end()) {
        closeMenu();
        return;
    }
    switch (choice.kind()) {
    case SheepChoice::Kind::mood:
        // For a sheep in bed, tired means going back to sleep: the bed's flag changes, s->mood
        // does not, and the first sleep mark is timed 0.65 s ahead.
        if (choice.moodValue() == Mood::tired && s->bed) {
            closeMenu();
            s->bed->awake = false;
            s->zees = {time + 0.65};
            return;
        }
        setMenuSheepMood(choice.moodValue());
        return;
    case SheepChoice::Kind::status:
        setMenuSheepMood(choice.moodValue());
        return;
    case SheepChoice::Kind::dew:
        return;
    case SheepChoice::Kind::cloud:
        sendMenuSheepToCloud();
        return;
    case SheepChoice::Kind::note:
        closeMenu();
        // Calling an empty std::function throws, so a caller without a note editor just gets the
        // menu closed.
        if (writeNote) {
            writeNote();
        }
        return;
    case SheepChoice::Kind::wake:
        closeMenu();
        if (s->bed) {
            s->bed->awake = true;
            s->zees.clear();
            return;
        }
        if (s->route && circle.flock) {
            circle.flock->edit(s->route->id, Mood::calm, false);
        }
        {
            // Read before the assignment, because showMood compares the old mood with the new one
            // to tell whether a busy trot has just ended.
            const std::optional<Mood> was = s->mood;
            s->mood = Mood::calm;
            showMood(*s, Mood::calm, was);
        }
        return;
    case SheepChoice::Kind::bedsideHeart: {
        closeMenu();
        const double now = circleNow();
        // Hearts are timed by circleNow and sleep marks by time, matching the clock express ages
        // each list against.
        s->hearts = {now, now + 0.35, now + 0.7};
        return;
    }
    }
}

void Simulation::sendMenuSheepToCloud() {
    const std::shared_ptr<Sheep> s = menu_.sheep();
    if (!s || s->member || s == flock_.companion()) {
        return;
    }
    closeMenu();
    // A flock sheep leaves the shared flock for everyone.
    if (s->route && circle.flock) {
        circle.flock->edit(s->route->id, std::nullopt, true);
    }
    // From here on menuAnchor and menuChoices give nothing for this sheep, and advancePlay passes
    // it over.
    s->popping = true;
    s->ascending = true;
}

void Simulation::setMenuSheepMood(Mood mood) {
    const std::shared_ptr<Sheep> s = menu_.sheep();
    if (!s) {
        return;
    }
    closeMenu();
    if (isOwn(*s, circle)) {
        // The hub publishes the mood; the sheep takes it on when the next snapshot arrives.
        if (reports_) {
            reports_->myMood(mood);
        }
        // A local reaction to the pick that leaves s->mood alone.
        s->squash = 0.9f;
        s->squashVel = 1.2f;
        switch (mood) {
        case Mood::calm:
            s->mode = Sheep::Mode::grazing;
            s->timer = rng.range(6, 14);
            break;
        case Mood::happy:
            s->hopVel = 1.25f;
            s->hop = 0.001f;
            s->hopsLeft = 2;
            s->mode = Sheep::Mode::alert;
            s->timer = 2.2f;
            break;
        case Mood::missing:
            s->heartAt = circleNow();
            s->mode = Sheep::Mode::alert;
            s->timer = 2.6f;
            s->look = clamp((pointer_.cursorGround().x - s->pos.x) / 1.5f, -1, 1);
            break;
        case Mood::tired:
            s->mode = Sheep::Mode::grazing;
            s->timer = rng.range(6, 10);
            break;
        case Mood::busy: {
            const float a = rng.unit() * 6.283185f;
            const float d = rng.range(2.5f, 4.5f);
            // The depth part is flattened to 0.7: a quarter turn with d = 4 moves the target by
            // (0, 2.8). If that spot is not standable, the sheep keeps its mode and just shows the
            // bounce.
            const float2 candidate = s->pos + float2{std::cos(a), 0.7f * std::sin(a)} * d;
            if (isStandable(candidate, s->pos)) {
                s->target = candidate;
                s->mode = Sheep::Mode::stepping;
                s->errand.reset();
            }
            break;
        }
        }
        return;
    }
    if (s->member) {
        return; // a friend's sheep
    }
    if (s->route && circle.flock) {
        circle.flock->edit(s->route->id, mood, false);
    }
    const std::optional<Mood> was = s->mood;
    s->mood = mood;
    showMood(*s, mood, was);
}

void Simulation::closeMenu() {
    menu_.close();
    // express skips a sheep that has the menu on it or is held, so both must be let go before it
    // can show its mood again.
    flock_.setHeldSheep(nullptr);
    menu_.restartHold();
}

} // namespace fernlow::scene
