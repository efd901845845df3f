/*
 * Keeps the members' sheep in step with the circle. A new snapshot goes through applyCircle, which
 * makes, marks and dresses the sheep, owes them moods and plays fresh nudges; updateMembers then
 * eases each one towards its state and its place. Sheep that arrive by air are scheduled by
 * scheduleDrop and carried by updateDrop, and other movement waits while dropAt is set. Moods are
 * acted out by friendShow, which may take over the walking for a while. Hearts, presence and
 * waypoints run on the circle's clock, while timers and drops use the scene's.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/CircleNudge.h"
#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;
using Presence = circle::CircleMember::Presence;

// Hearts are let go after this long, seconds of the shared clock.
constexpr double heartLife = 2.6;

bool isPairSeat(const std::string& member) { return member == "daisy" || member == "iris"; }

// Depth along the camera's forward axis, not the straight distance to the point.
float depthOf(const Camera& camera, float2 ground) {
    return dot(camera.forward, Terrain::point(ground.x, ground.y) - camera.position);
}

// The presence as written in the snapshot, without regard to the clock. A member who was not there
// gives an empty value, which equals no presence, so a first appearance counts as a change.
std::optional<Presence> storedPresence(const circle::CircleSnapshot& snapshot, const std::string& member) {
    if (const circle::CircleMember* record = snapshot.member(member)) {
        return record->presence;
    }
    return std::nullopt;
}

} // namespace

void Simulation::applyCircle(const circle::CircleSnapshot& snapshot) {
    // The old circle is kept for the comparisons below. The snapshot must be a separate object,
    // since circle has been moved from by the time it is copied.
    const circle::CircleSnapshot old = std::move(circle);
    circle = snapshot;
    if (theme.kind != Theme::Kind::pasture) {
        return;
    }

    // A room that appeared, disappeared or was replaced rebuilds the meadow from nothing.
    if (circle.flock != old.flock) {
        // The interaction goes before the sheep it may refer to, and the old flock is gone before
        // anything new is added.
        clearInteraction();
        sky_.clear();
        flock_.sheep().clear();
        flock_.setCompanion(nullptr);
        members_.enterRoom(circle.flock ? circle.flock->serial() : 0, circle.flock != nullptr, time + 1.5);
        if (!circle.flock) {
            populate();
            if (theme.isNoel()) {
                ChristmasEve::settle(flock_.sheep(), camera);
            }
            desktopGuests.flowers = !theme.isFirstSnow() && theme.flowerDensity > 0;
        }
    }

    if (flock_.localLook()) {
        setLocalLook(flock_.localLook());
    }

    const double now = circleNow();
    const bool reduced = Motion::reduced();
    for (const circle::CircleMember& record : circle.members) {
        std::shared_ptr<Sheep> s = player(record.id);
        if (!s) {
            const Presence presence = record.presenceAt(now);
            const std::int64_t index = circle::MemberPath::index(record.id, presence, now);
            // Seeded by the member's id, so the same member gets the same three numbers each time.
            // Their order matters: swapping two draws would change every member's heading and
            // timing.
            SplitMix64 draw(circle::MemberPath::hash(record.id, 5));
            const float u1 = draw.unit();
            const float u2 = draw.unit();
            const float u3 = draw.unit();
            // The pair's two seats face each other as mirror images.
            float heading = 0.3f + 2.5415926f * u1;
            // The two headings add up to pi, which mirrors one sheep's facing left to right into
            // the other's.
            if (record.id == "daisy") {
                heading = 0.58f;
            } else if (record.id == "iris") {
                heading = 2.5615926f;
            }
            s = flock_.make(memberSpot(record.id, presence, index), heading, u2, 3 + 5 * u3, time, false);
            s->skip.remaining = 1.2f + 5.6f * u2;
            s->skip.variation = u2;
            s->member = record.id;
            s->spawn = 0;
            // Recorded at once, so updateMembers does not take the starting place for a new
            // waypoint and walk the sheep off.
            s->waypoint = index;
            s->asleep = presence == Presence::asleep ? 1 : 0;
            s->wool = circle::wool(record.mood);
            if (circle.flock) {
                // This sets spawn to 1, overriding the 0 above: in a shared room the sheep falls
                // in at full size instead of growing.
                scheduleDrop(*s, 0.16);
            }
            flock_.add(s);
        }

        if (isPairSeat(record.id) && circle.me != record.id) {
            const std::optional<Presence> was = storedPresence(old, record.id);
            // A sheep already waiting to drop is left alone, or it would come down twice.
            if (record.presence == Presence::active && was != Presence::active && !s->dropAt && !reduced) {
                // The partner is back at the computer: the sheep drops in from about half a screen above its feet.
                const float depth = depthOf(camera, s->pos);
                s->asleep = 0;
                // Pixels turned into metres: 0.52 of a 1000-pixel height at 100 pixels a metre is
                // a fall of 5.2 metres. The floor of 1 keeps the division sound.
                s->hop = 0.52f * size.y / std::max(camera.widthFractionPerMetre(depth) * size.x, 1.0f);
                s->hopVel = -1.5f;
                s->hopsLeft = 1;
                s->spawn = 1;
                s->mode = Sheep::Mode::alert;
                s->timer = 2;
            } else if (record.presence == Presence::asleep && was != Presence::asleep) {
                // Movement and play stop here at once; the sleep itself is eased in by
                // updateMembers.
                s->target.reset();
                s->mode = Sheep::Mode::grazing;
                s->hop = 0;
                s->hopVel = 0;
                s->hopsLeft = 0;
                s->play.interrupt();
            }
        }

        const FlowerKind flower = circle.flower(record.id);
        s->flower = linear(flower);
        s->flowerKind = static_cast<int>(flower);

        if (circle.me == record.id) {
            continue; // the user's own sheep shows no mood to the user
        }
        // When the mood is not to be shown, the show in progress and its counters stay as they
        // are.
        if (!members_.showMood(record.id, record.mood)) {
            continue;
        }
        s->detour.reset();
        s->seeking.reset();
        // Zero lets the first hop or heart come as soon as friendShow reaches its timer.
        s->expressTimer = 0;
        if (record.mood == Mood::happy) {
            s->owedMood = Mood::happy;
            s->expressLeft = 6;
            s->expressGap = 4;
        } else if (record.mood == Mood::missing) {
            s->owedMood = Mood::missing;
            s->expressLeft = 10;
            s->expressGap = 3;
        } else {
            s->owedMood.reset();
            s->expressLeft = 0;
        }
    }

    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        // Only marked here, since the sheep still has to pop. Popping sheep are passed over by
        // labels and by updateMembers.
        if (s->member && !s->popping && !circle.member(*s->member)) {
            s->popping = true;
        }
    }

    for (const circle::CircleNudge& nudge : circle.nudges) {
        // Asked before the age is checked, so nudges too old to play pass through it too.
        if (!members_.playNudge(nudge.id)) {
            continue;
        }
        if (now - nudge.at >= circle::CircleNudge::playable) {
            continue;
        }
        const std::shared_ptr<Sheep> sender = player(nudge.from);
        const std::shared_ptr<Sheep> receiver = [&]() -> std::shared_ptr<Sheep> {
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (s->member == nudge.to) {
                    return s;
                }
            }
            return nullptr;
        }();
        if (sender && receiver) {
            playTouch(nudge.from, nudge.to, false);
        }
    }
    members_.forgetAbsent(circle);
}

void Simulation::updateMembers(float dt) {
    if (circle.members.empty()) {
        return;
    }
    const double now = circleNow();
    const bool jumped = members_.clockJumped(now);

    const bool still = Motion::reduced();
    // Done before the demo's early return, so what the sheep wear keeps moving during it.
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        if (s->member) {
            s->wear.step(dt, *s, still);
        }
    }
    if (nuzzleDemo_) {
        return;
    }

    for (const std::shared_ptr<Sheep>& held : flock_.sheep()) {
        Sheep& s = *held;
        if (!s.member || s.popping) {
            continue;
        }
        const circle::CircleMember* record = circle.member(*s.member);
        if (!record) {
            continue; // it pops with the next snapshot's rules
        }
        const std::string& id = *s.member;
        const Presence presence = record->presenceAt(now);
        const bool asleepBound = presence == Presence::asleep;
        const std::int64_t index = circle::MemberPath::index(id, presence, now);
        const float2 goal = memberSpot(id, presence, index);

        // The cap of 1 stops a long frame from overshooting the colour: 0.1 seconds covers 15% of
        // the gap, and anything from two thirds of a second covers all of it.
        s.wool = s.wool + (circle::wool(record->mood) - s.wool) * std::min(1.5f * dt, 1.0f);
        std::erase_if(s.hearts, [&](double at) { return now - at > heartLife; });
        // A sheep waiting to drop or falling belongs to updateDrop; walking it here would fight
        // over its place.
        if (s.dropAt) {
            continue;
        }
        // After a jump of the clock, old plans no longer fit the time, so they are dropped before
        // the sheep is placed anew.
        if (jumped) {
            s.detour.reset();
            s.seeking.reset();
            s.play.interrupt();
            s.play.stayUntil = 0;
        }
        if (isPairSeat(id) && asleepBound) {
            // A partner who went to sleep falls asleep where the sheep stands.
            s.asleep += std::min(3 * dt, 1.0f) * (1 - s.asleep);
            s.mode = Sheep::Mode::grazing;
            s.target.reset();
            continue;
        }
        if (s.play.busy()) {
            continue;
        }
        // A sheep in the user's hand or still growing is not snapped to its goal; it goes on
        // through the ordinary steps.
        if (jumped && s.spawn >= 1 && held != flock_.heldSheep()) {
            s.pos = goal;
            s.waypoint = index;
            s.target.reset();
            s.errand.reset();
            s.mode = Sheep::Mode::grazing;
            s.asleep = asleepBound ? 1 : 0;
            continue;
        }
        if (!jumped && !asleepBound && s.play.stayUntil > time) {
            continue; // it stays where the play left it
        }
        // Sleep begins only within 0.6 of the goal, but once past halfway it holds wherever the
        // goal moves, so a sleeper does not wake to follow it.
        const float sleepGoal = asleepBound && (s.asleep > 0.5f || distance(s.pos, goal) < 0.6f) ? 1.0f : 0.0f;
        s.asleep += std::min(0.9f * dt, 1.0f) * (sleepGoal - s.asleep);
        if (s.spawn < 1) {
            continue;
        }
        if (s.asleep > 0.5f) {
            s.target.reset();
            if (s.mode != Sheep::Mode::grazing) {
                s.mode = Sheep::Mode::grazing;
                s.timer = 5;
            }
            continue;
        }
        // True means the show is steering the sheep this frame, and the walk to the goal must
        // wait.
        if (s.owedMood && friendShow(s, dt)) {
            continue;
        }
        if (circle.flock) {
            continue; // the shared room walks it
        }
        const float away = distance(s.pos, goal);
        bool walk = false;
        // At an unchanged waypoint only a grazing sheep that has strayed is called back: beyond 1,
        // or beyond 0.5 at bedtime. A new waypoint is followed from 0.3 on.
        if (s.waypoint == index) {
            walk = s.mode == Sheep::Mode::grazing && away > (asleepBound ? 0.5f : 1.0f);
        } else {
            s.waypoint = index;
            walk = away > 0.3f;
        }
        if (walk) {
            s.mode = Sheep::Mode::walking;
            s.errand.reset();
        }
        if (s.mode == Sheep::Mode::walking) {
            // Steered anew on each update, so the path follows a goal that shifts on the way.
            s.target = steer(s, goal);
        }
    }
}

void Simulation::scheduleDrop(Sheep& s, double delay) {
    double base = time;
    // While the room has never been ready, arrivals wait for it to settle.
    if (circle.flock && circle.flock->arrivals() == 0) {
        base = std::max(time, members_.landAfter());
    }
    // Spreads the landings by seed: with seed 0.5, time 10 and a delay of 0.16, the drop starts at
    // 10.57. Reduced motion has no spread.
    const double jitter = Motion::reduced() ? 0.0 : 0.82 * static_cast<double>(s.seed);
    s.dropAt = delay + base + jitter;
    s.hop = 0;
    s.hopVel = 0;
    s.hopsLeft = 0;
    s.spawn = 1;
    s.target.reset();
    s.mode = Sheep::Mode::grazing;
}

// True while the drop still holds the sheep, waiting included; false once it has landed or been
// handed over to growing in place.
bool Simulation::updateDrop(Sheep& s, double start) {
    if (time < start) {
        return true;
    }
    // The ground place is read again during the fall, so the sheep comes down where the room has
    // it by now, not where it was when scheduled.
    if (s.route) {
        s.pos = s.route->pose(members_.sharedTime(), s.mood).position;
    } else if (s.member) {
        if (const circle::CircleMember* record = circle.member(*s.member)) {
            s.pos = sharedMemberPose(*s.member, *record).position;
        }
    }
    if (Motion::reduced()) {
        s.spawn = 0; // it comes in by growing in place
    } else {
        // A fall takes 0.73 seconds plus 0.23 times the seed.
        const double p = (time - start) / (0.23 * static_cast<double>(s.seed) + 0.73);
        const std::optional<SheepSpot> spot = screenSpot(s);
        if (p < 1 && spot) {
            // From 12% of a screen height above the top edge, down with a quadratic ease.
            const float q = static_cast<float>(p);
            // At the start the feet are 12% of the height above the top edge. With height 1000,
            // feet at 600 and 100 pixels a metre, the hop goes from 7.2 metres to 5.4 halfway and
            // 0 at the end.
            s.hop = (1 - q * q) * (0.12f * size.y + spot->feet.y) / std::max(spot->ppm, 1.0f);
            s.graze = 0;
            return true;
        }
        s.hopVel = 1.05f;
        // Just off the ground, because a hop of exactly 0 is taken for standing.
        s.hop = 0.001f;
        s.squash = 0.73f;
        s.squashVel = 1.35f;
        if (theme.isFirstSnow() && snowfall_ && spot) {
            snowfall_->spray(spot->feet, spot->ppm, 7, false);
        }
    }
    s.dropAt.reset();
    return false;
}

// Returns true when it has charge of the sheep's movement. False leaves the sheep to its usual
// walk, even if a heart or hop was just started.
bool Simulation::friendShow(Sheep& s, float dt) {
    if (!s.owedMood || s.expressLeft <= 0 || s.play.busy()) {
        s.owedMood.reset();
        s.detour.reset();
        s.seeking.reset();
        return false;
    }
    const double now = circleNow();
    const Mood owed = *s.owedMood;

    // A pointer resting on the sheep gets the whole mood at once.
    if (pointer_.hovered() == HitTarget::sheep(s.id) && time - pointer_.hoverSince() > 0.5) {
        if (owed == Mood::missing) {
            // The later times lie ahead of the clock, which sets the three hearts apart.
            s.hearts.insert(s.hearts.end(), {now, now + 0.3, now + 0.6});
        } else if (owed == Mood::happy && s.hop == 0) {
            s.hop = 0.001f;
            s.hopVel = 1.25f;
            s.hopsLeft = 1;
        }
        s.expressLeft = 0;
        s.owedMood.reset();
        s.detour.reset();
        s.seeking.reset();
        return false;
    }

    auto walkTo = [this, &s](float2 spot) {
        s.target = steer(s, spot);
        if (s.mode != Sheep::Mode::walking) {
            s.mode = Sheep::Mode::walking;
            s.errand.reset();
        }
        return true;
    };

    // On the desktop the sheep first makes sure it can be seen, walking to an open spot of the meadow if need be.
    if (!circle.flock && (desktopShows_ || someoneThere_)) {
        // With no way to ask, someone is taken to be there.
        const bool there = someoneThere_ ? someoneThere_() : true;
        // Looked up at most every 0.3 seconds; in between, the last answer stands.
        if (time - s.seenCheckedAt >= 0.3) {
            s.seenCheckedAt = time;
            s.seen = there && shows(s.pos, 0.45f);
        }
        if (!s.seen) {
            if (!there) {
                // With nobody there the show pauses without using up its turns, and a sheep on a
                // detour stays under this method's charge.
                return s.detour.has_value();
            }
            // A detour that is covered by now, or was reached without the sheep being seen, is
            // given up for a new search.
            if (s.detour && (!shows(*s.detour, 0.45f) || distance(s.pos, *s.detour) < 0.5f)) {
                s.detour.reset();
                s.seeking.reset();
                s.nextSeek = time + 1;
            }
            if (s.detour) {
                return walkTo(*s.detour);
            }
            if (time >= s.nextSeek) {
                s.nextSeek = time + 1;
                const std::optional<float2> open = openMeadow(s.pos);
                if (!open) {
                    s.seeking.reset();
                } else if (s.seeking && distance(*open, s.seeking->spot) <= 1.5f) {
                    // The open spot must stay within 1.5 of where it was first found for 3
                    // seconds. Found at 10 and confirmed each second, it is walked to from 13, so
                    // a briefly uncovered patch does not send the sheep off.
                    if (time - s.seeking->since >= 3) {
                        s.detour = *open;
                        s.seeking.reset();
                    }
                } else {
                    s.seeking = Sheep::Seeking{*open, time};
                }
            }
            if (!s.detour) {
                return false;
            }
            return walkTo(*s.detour);
        }
    }

    s.seeking.reset();
    s.expressTimer -= dt;
    if (s.expressTimer <= 0) {
        if (owed == Mood::missing) {
            // Missing starts with a gap of 3, so its first turn gives three hearts; the gap has
            // grown by the next, which gives one.
            if (s.expressGap <= 3) {
                s.hearts.insert(s.hearts.end(), {now, now + 0.35, now + 0.7});
            } else {
                s.hearts.push_back(now);
            }
            s.expressLeft -= 1;
        } else if (owed == Mood::happy && s.hop == 0) {
            // A sheep already in the air skips this hop without losing a turn, though the timer
            // and the gap still move on.
            s.hop = 0.001f;
            s.hopVel = 1.15f;
            s.expressLeft -= 1;
        }
        s.expressTimer = s.expressGap;
        // Turns grow rarer: happy hops start 4 seconds apart, then 5.8, then about 8.4.
        s.expressGap *= 1.45f;
    }

    if (!s.detour) {
        return false;
    }
    if (distance(s.pos, *s.detour) > 0.3f) {
        return walkTo(*s.detour);
    }
    if (s.mode == Sheep::Mode::walking) {
        s.target.reset();
        s.mode = Sheep::Mode::alert;
        s.timer = 2;
        s.look = clamp((pointer_.cursorGround().x - s.pos.x) / 1.5f, -1, 1);
    }
    // Having arrived, the sheep is held near the open spot until its turns run out; the detour is
    // then cleared and updateMembers may walk it home.
    return true;
}

} // namespace fernlow::scene
