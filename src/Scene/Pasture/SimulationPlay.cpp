/*
 * Plays touches between the sheep of circle members. beginPlay, movePlay and cancelGesture turn
 * the user's pointer into events, and react applies events to the sheep: down opens a touch on the
 * recipient, move updates it, and tap, rub, launch or cancel closes it and may start or release a
 * nuzzle. advancePlay then lapses silent touches, turns held ones into leans, drops broken pairs
 * and eases every busy pose towards its targets. A touch is known by its token and sender
 * together, and deadlines are kept in the scene's time.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/GlassDrawing.h"
#include "SceneBase/Motion.h"
#include "Scene/Play/PlayBus.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Kind = circle::PlayEvent::Kind;
using Mood = circle::CircleMember::Mood;

// A touch without events for this long has lost its sender.
constexpr double touchSilence = 1.6;
// Taps closer together than this make a quick series.
constexpr double burstGap = 0.46;
// An answer to the partner's tap within this long meets them forehead to forehead.
constexpr double answerWindow = 2.6;

// The user's gesture events: the sender's own scenes play them, and a live partner's hear them, except in the
// welcome demonstration, which plays only here.
void sendGestureEvent(Simulation& scene, const circle::PlayEvent& event) {
    if (scene.nuzzleDemo()) {
        scene.react(event);
    } else {
        PlayBus::send(event, scene.reports());
    }
}

bool matchingTouch(const PlayPose& pose, const circle::PlayEvent& event) {
    // A late event from an earlier press carries another token and finds no match, so it can't
    // disturb the touch that replaced it.
    return pose.touch && pose.touch->token == event.token && pose.touch->from == event.from;
}

void cancelHold(const std::shared_ptr<Nuzzle>& encounter) {
    if (encounter) encounter->cancelHold();
}

// The heading moves towards a target by an eased share, never faster than the turning limit.
void turnTowards(Sheep& s, float to, float dt, float k11) {
    // With dt = 0.02 the limit is 0.098 and k11 about 0.2: a heading 1 rad off turns by 0.098, one
    // 0.2 rad off by about 0.04.
    const float limit = (Motion::reduced() ? 3.4f : 4.9f) * dt;
    s.heading += std::clamp(k11 * shortestTurn(to - s.heading), -limit, limit);
}

float ease(float x, float target, float k) { return x + k * (target - x); }

} // namespace

// Returns true when the press was taken as play. A press on the user's own sheep counts only as a
// rescue, and one on a friend's sheep needs that friend among the peers, except in the
// demonstration.
bool Simulation::beginPlay(Sheep& s, float2 at) {
    if (!s.member || !circle.me) {
        return false;
    }
    const std::string& me = *circle.me;
    if (*s.member == me) {
        // Pressing my own sheep while a partner holds it down pulls it free.
        const std::optional<circle::PlayEvent>& held = s.play.touch;
        // The touch must have sent at least one move with some force; a fresh down or a stroke is
        // not something to be rescued from.
        if (held && held->kind == Kind::move && held->force > 0.1f && !held->stroking) {
            circle::PlayEvent rescue;
            rescue.kind = Kind::rescue;
            rescue.from = me;
            // The rescue runs against the touch: it goes from the held sheep to the holder but
            // keeps the holder's token, which react checks.
            rescue.to = held->from;
            rescue.token = held->token;
            sendGestureEvent(*this, rescue);
            return true;
        }
        return false;
    }
    if (!nuzzleDemo_ && !PlayBus::peers().contains(*s.member)) {
        return false;
    }
    const std::optional<ScreenRect> box = rect(HitTarget::sheep(s.id));
    if (!box) {
        return false;
    }
    sendGestureEvent(*this, gestures_.begin(me, *s.member, at, box->max.x - box->min.x, time));
    return true;
}

void Simulation::movePlay(std::optional<float2> to, bool up) {
    // The welcome demonstration records no touches.
    PlayGestures::Receipt receipt;
    // Without reports the receipt stays an empty function.
    if (!nuzzleDemo_ && reports_) {
        receipt = [this](const std::string& friendId) { return reports_->touch(friendId); };
    }
    if (const std::optional<circle::PlayEvent> event = gestures_.move(to, up, time, receipt)) {
        sendGestureEvent(*this, *event);
    }
}

void Simulation::cancelGesture() {
    if (const std::optional<circle::PlayEvent> event = gestures_.cancel()) {
        sendGestureEvent(*this, *event);
    }
}

void Simulation::react(const circle::PlayEvent& event) {
    // Handled before the lookups below, since a farewell needs just its sender and would be lost
    // if the recipient had no sheep here.
    if (event.kind == Kind::bye) {
        detachPlayer(event.from);
        return;
    }
    const std::shared_ptr<Sheep> sender = player(event.from);
    const std::shared_ptr<Sheep> recipient = player(event.to);
    if (!sender || !recipient) {
        return;
    }
    Sheep& S = *sender;
    Sheep& R = *recipient;
    PlayPose& pose = R.play;
    const double now = time;

    // These kinds need no closing of a touch and return here. The four at the end leave the switch
    // and share the matching step after it.
    switch (event.kind) {
    case Kind::hello:
    case Kind::welcome:
    case Kind::bye:
        return;
    case Kind::mood:
        if (R.play.busy()) return;
        if (event.mood == Mood::missing) {
            S.heartAt = circleNow();
        } else if (event.mood == Mood::happy) {
            S.hopVel = 1.7f;
            S.hopsLeft = 1;
        }
        return;
    case Kind::down:
        // A new press replaces whatever touch the recipient had, even one from another friend,
        // whose later events then no longer match.
        pose.touch = event;
        pose.travel = 0;
        pose.began = now;
        pose.touched = now;
        pose.restUntil = 0;
        for (Sheep* x : {&S, &R}) {
            x->play.stayUntil = std::max(x->play.stayUntil, now + 1);
            x->target.reset();
            x->mode = Sheep::Mode::alert;
            x->timer = 2.5f;
            x->hopsLeft = 0;
        }
        return;
    case Kind::move:
        if (!matchingTouch(pose, event)) return;
        if (event.stroking) {
            // Added before the touch is overwritten, because the previous x is needed: going from
            // 0.2 to 0.5 to 0.1 makes 0.3 + 0.4 = 0.7.
            pose.travel += std::fabs(event.x - pose.touch->x);
            cancelHold(pose.encounter);
        }
        pose.touch = event;
        // Each matching move puts off the lapse in advancePlay.
        pose.touched = now;
        return;
    case Kind::rescue: {
        // The roles are swapped here: the sender S is the sheep being held, and event.to names the
        // holder.
        PlayPose& owner = S.play;
        if (!owner.touch || owner.touch->from != event.to || owner.touch->token != event.token) return;
        if (const std::optional<PlayGesture>& mine = gestures_.gesture(); mine && mine->event.token == event.token) {
            // The user is the holder in this case. The gesture is dropped without a cancel event,
            // as the touch ends right here.
            gestures_.drop();
        }
        owner.touch.reset();
        owner.travel = 0;
        cancelHold(owner.encounter);
        return;
    }
    case Kind::ball:
        playTouch(event.from, event.to, false);
        return;
    case Kind::lick:
        if (!event.visitReason || !event.valid()) return;
        // The recipient's scene opens the visit, and the sender's shows a bloom on its own sheep
        // instead.
        if (circle.me == event.to && visits.surface() != VisitSurface::none) {
            visitFromPeer(*event.visitReason, event.from, event.handwriting);
        } else if (circle.me == event.from) {
            S.wear.bloom(2.4f);
        }
        return;
    case Kind::tap:
    case Kind::rub:
    case Kind::launch:
    case Kind::cancel:
        break;
    }

    if (!matchingTouch(pose, event)) {
        return;
    }
    // Both values are read before the touch is cleared; rub needs them below.
    const bool wasStroking = pose.touch->stroking;
    const float travelled = pose.travel;
    pose.touch.reset();
    pose.travel = 0;

    // Ends a lean. If these two are already leaning it is released, otherwise one is started and
    // released at once, so a quick push still shows the movement.
    auto launch = [&] {
        const bool samePartner = pose.partner == S.member;
        if (pose.encounter && pose.encounter->style == Nuzzle::Style::lean && samePartner) {
            pose.encounter->release(now);
            return;
        }
        startNuzzle(S, R, Nuzzle::Style::lean, false, 1);
        // startNuzzle may have refused the pair, which leaves no nuzzle to release.
        if (pose.encounter) {
            pose.encounter->release(now);
        }
    };

    switch (event.kind) {
    case Kind::tap: {
        // The sender's own interval is preferred to the arrival gap, which network delay can
        // stretch. Taps 0.3 s apart count 1, 2, 3; a pause of 0.46 s or more, or another friend's
        // tap, starts again at 1.
        const double gap = event.interval ? *event.interval : now - pose.lastTap;
        if (gap < burstGap && pose.tappedBy == event.from) {
            pose.burst += 1;
        } else {
            pose.burst = 1;
        }
        pose.lastTap = now;
        pose.tappedBy = event.from;
        // lastTap on the sender's sheep records when it was tapped itself, so this holds when the
        // recipient tapped it less than 2.6 s ago.
        const bool answers = S.play.tappedBy == event.to && now - S.play.lastTap < answerWindow;
        if (event.reply || answers) {
            rendezvous(S, R, false, false);
        } else {
            startNuzzle(S, R, Nuzzle::Style::cheek, false, pose.burst);
        }
        return;
    }
    case Kind::rub:
        if (event.stroking || wasStroking) {
            // The eyes stay closed a little longer after a longer stroke: travel 2 gives 0.45 s,
            // and from about 9.7 on it stays at 0.95 s.
            pose.restUntil = now + std::min(0.065 * travelled + 0.32, 0.95);
            return;
        }
        launch();
        return;
    case Kind::launch:
        launch();
        return;
    case Kind::cancel:
        cancelHold(pose.encounter);
        return;
    // These have already returned from the first switch and are listed so that both switches name
    // the same kinds.
    case Kind::hello:
    case Kind::welcome:
    case Kind::mood:
    case Kind::down:
    case Kind::move:
    case Kind::rescue:
    case Kind::ball:
    case Kind::lick:
    case Kind::bye:
        return;
    }
}

void Simulation::detachPlayer(const std::string& member) {
    if (const std::optional<PlayGesture>& mine = gestures_.gesture(); mine && mine->event.to == member) {
        // Dropped silently, since the friend it was meant for has left.
        gestures_.drop();
    }
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        PlayPose& pose = s->play;
        // Clears the leaving member's own sheep, a sheep paired with it and a sheep it was
        // touching, so no pose keeps referring to it.
        const bool involved =
            s->member == member || pose.partner == member || (pose.touch && pose.touch->from == member);
        if (!involved) {
            continue;
        }
        pose.touch.reset();
        pose.travel = 0;
        pose.encounter.reset();
        pose.partner.reset();
        pose.turn.reset();
        pose.stayUntil = time + 0.65;
    }
}

void Simulation::advancePlay(float dt) {
    if (circle.members.empty()) {
        return;
    }
    // Called without a position, so that the gesture can go on with time while the pointer rests.
    movePlay(std::nullopt, false);
    const double now = time;
    const bool reduced = Motion::reduced();
    // Easing shares that follow dt: with a steady target, two steps of 0.01 end where one of 0.02
    // does, so the motion doesn't depend on the frame rate.
    const float k11 = 1 - std::exp(-11 * dt);
    const float k15 = 1 - std::exp(-15 * dt);
    const float k8 = 1 - std::exp(-8.5f * dt);
    const float k22 = 1 - std::exp(-22 * dt);
    const float d8 = std::exp(-8.5f * dt);

    // A copy, since starting a lean below may reach other sheep of the list.
    const std::vector<std::shared_ptr<Sheep>> herd = flock_.sheep();
    auto players = [&](auto&& each) {
        for (const std::shared_ptr<Sheep>& s : herd) {
            if (s->member && !s->popping) each(*s);
        }
    };

    // Touches: a silent one lapses, a held one turns into a lean.
    players([&](Sheep& s) {
        PlayPose& p = s.play;
        if (p.touch) {
            // Checked before the hold, so a sender who vanished mid-press can't keep the lean
            // going.
            if (now - p.touched > touchSilence) {
                p.release();
                cancelHold(p.encounter);
            } else if (!p.touch->stroking && now - p.began >= Nuzzle::holdDelay) {
                if (const std::shared_ptr<Sheep> toucher = player(p.touch->from)) {
                    // This runs on every step of a long press, so a lean already under way is kept
                    // up and not started anew.
                    if (p.encounter && p.encounter->style == Nuzzle::Style::lean && p.partner == p.touch->from) {
                        p.encounter->keepLeaning(now);
                    } else {
                        startNuzzle(*toucher, s, Nuzzle::Style::lean, false, 1);
                    }
                }
            }
        }
        if (p.encounter) {
            const std::shared_ptr<Sheep> other = p.partner ? player(*p.partner) : nullptr;
            // Both sheep must hold the same nuzzle. When one has been drawn into another, the one
            // left behind lets go here.
            if (!other || other->play.encounter != p.encounter || p.encounter->cancelled) {
                p.encounter.reset();
                p.partner.reset();
            }
        }
    });

    players([&](Sheep& s) {
        PlayPose& p = s.play;
        if (p.turn) {
            if (p.turn->until <= now) {
                p.turn.reset();
            } else {
                turnTowards(s, p.turn->to, dt, k11);
            }
        }
        if (!p.busy()) {
            return;
        }
        if (p.restUntil > 0 && now >= p.restUntil) {
            p.restUntil = 0;
        }
        // The targets start at zero, so whatever the branches below don't set eases back to rest.
        float press = 0, slide = 0, eyelids = 0, roll = 0, contact = 0, lift = 0;
        float walkAmp = 0, graze = 0, look = 0;

        if (const std::shared_ptr<Nuzzle> n = p.encounter) {
            const bool first = n->from == s.member;
            const float lag = first ? 0 : 0.085f;
            // Seconds since settling ended, negative before that: start 10, settle 0.5 and now
            // 10.3 give -0.2. The release time r is on the same scale.
            const float s0 = static_cast<float>(now - n->start) - n->settle;
            const float r = n->releaseAt();
            const float approach = nuzzleEase(0, 0.32f, s0);
            const float let = nuzzleEase(0, 0.38f, s0 - r);
            // The step back begins 0.24 s after the release, when the contact is already fading,
            // and the second sheep follows 0.085 s later.
            const float back = nuzzleEase(0.24f, 0.88f, s0 - r - lag);
            const float progress = n->progress(static_cast<float>(now - n->start));
            const Nuzzle::Path& path = first ? n->first : n->second;
            const float size = s.sizeFactor();
            // The step back after the release, along x.
            float2 goal = path.position(progress);
            goal.x += path.retire * back;
            // Taken before the position is overwritten, since the legs are driven by the ground
            // covered in this step.
            const float2 moved = goal - s.pos;
            const float distance = length(moved);
            s.pos = goal;
            const float along = moved.x * std::cos(s.heading) + moved.y * std::sin(s.heading);
            // Moving against the heading runs the walk backwards, so the feet match the step back.
            s.walkPhase += (along >= 0 ? 1 : -1) * distance * Sheep::walkRadiansPerMetre / size;
            // Full swing at a speed of 0.38: with dt = 0.02 a move of 0.0038 gives 0.5. The lower
            // bound avoids dividing by zero when dt is 0.
            walkAmp = std::min(distance / std::max(0.38f * dt, 0.0001f), 1.0f);

            const bool forehead = n->style == Nuzzle::Style::forehead;
            const float contactEase = approach * (1 - let);
            const float sideSign = first ? n->side : -n->side;
            float facing = path.facing(progress, size);
            facing += sideSign * (forehead ? 0.12f : 0.25f) * back;
            if (forehead) {
                // Holds the heads turned aside by 0.35 to 0.23 rad until contact; at full contact
                // the term is gone.
                facing += (1 - contactEase) * (0.35f - 0.12f * nuzzleEase(0.45f, 0.98f, progress)) * sideSign;
            }
            // The second sheep reacts 0.13 s late, and a sheep asleep doesn't turn for a forehead
            // nuzzle until it has half woken.
            const bool turnsNow = first || now - n->start >= 0.13;
            if (turnsNow && !(forehead && s.asleep >= 0.5f)) {
                turnTowards(s, facing, dt, k11);
            }
            // x and w switch without easing, so they wait until the contact of an earlier nuzzle
            // has faded or this one has settled.
            if (p.nuzzle.y < 0.01f || s0 >= 0) {
                p.nuzzle.x = first ? n->side : -n->side;
                p.nuzzle.w = forehead ? 0.5f : (first ? 1.0f : -1.0f);
            }
            float beat = 0;
            if (!reduced) {
                const float t = std::max(s0, 0.0f);
                if (n->style == Nuzzle::Style::cheek) {
                    beat = std::sin((t - 0.2f) * (n->beats < 2 ? 7.5f : 14.0f));
                } else {
                    beat = std::sin(3.8f * t);
                }
            }
            const float depth = n->beats < 2 ? 0.033f : 0.124f;
            // With one beat the contact swings between 0.934 and 1, with more between 0.752 and 1.
            // Under reduced motion beat stays 0 and the contact holds steady.
            contact = contactEase * (1 - (1 - beat) * depth);
            if (forehead && !n->replay && !n->breeze && contactEase > 0.8f) {
                // The flag lies on the shared nuzzle, so the wind blows once for the pair and not
                // once per sheep.
                n->breeze = true;
                nuzzleWind((n->first.position(progress) + n->second.position(progress)) * 0.5f);
            }
            // Later than the second sheep's step back, which ends at 0.88 + 0.085 = 0.965 s, so
            // neither sheep is cut off on its way.
            if (s0 - r >= 1.03f) {
                p.partner.reset();
                p.encounter.reset();
                p.stayUntil = now + 1.2;
                s.mode = Sheep::Mode::alert;
                s.timer = 1.6f;
            }
        }
        // A stroke shows over a running nuzzle too; a plain held press only when there is none.
        if (!p.touch && now < p.restUntil) {
            // Fades over the last quarter second: with 0.1 s left the eyelids are at 0.4.
            eyelids = static_cast<float>(std::min(4 * (p.restUntil - now), 1.0));
            graze = 0.3f * eyelids;
        } else if (p.touch && p.touch->stroking) {
            const float x = p.touch->x;
            // Strength of the stroke: x = 0.5 after travel 2 gives 0.26 + 0.38 + 0.07 = 0.71,
            // capped at 1.
            const float e = std::min(0.52f * std::fabs(x) + 0.38f + 0.035f * p.travel, 1.0f);
            eyelids = 1;
            press = 0.045f * e;
            graze = 0.17f + 0.16f * e;
            slide = e * x * (reduced ? 0.015f : 0.058f);
            roll = -e * x * (reduced ? 0.018f : 0.066f);
            look = 0.36f * x;
        } else if (p.touch && !p.encounter) {
            press = 0.012f;
            lift = 0.35f;
        }

        p.press = ease(p.press, press, k15);
        p.slide = ease(p.slide, slide, k15);
        p.eyelids = ease(p.eyelids, eyelids, k15);
        s.walkAmp = ease(s.walkAmp, walkAmp, k15);
        p.roll = ease(p.roll, roll, k8);
        s.look = ease(s.look, look, k8);
        s.graze = ease(s.graze, graze, k8);
        // The fastest share, because a slower one would smooth away the beat carried in contact.
        p.nuzzle.y = ease(p.nuzzle.y, contact, k22);
        p.nuzzle.z = ease(p.nuzzle.z, lift, k8);

        // A sheep less than half asleep wakes fully. One in deeper sleep wakes if it started the
        // nuzzle or meets forehead to forehead, and sleeps on through a friend's touch on the
        // cheek.
        if (s.asleep < 0.5f) {
            s.asleep *= d8;
        } else if (p.encounter && (p.encounter->from == s.member || p.encounter->style == Nuzzle::Style::forehead)) {
            s.asleep *= d8;
        }

        // Asked again because the nuzzle may have ended above. The next step returns early for an
        // idle pose, so any remainder left here would stay frozen on the sheep.
        if (!p.busy()) {
            p.nuzzle = {};
            p.press = 0;
            p.roll = 0;
            p.slide = 0;
            p.eyelids = 0;
        }
    });
}

} // namespace fernlow::scene
namespace fernlow::scene {

// The glass visit is asked for here once visits at the glass exist; until then a partner's request shows nothing.
void Simulation::visitFromPeer(circle::VisitReason reason, const std::string& from,
                               const std::optional<std::vector<std::uint8_t>>& handwriting) {
    // A visit without handwriting is passed on with no drawing.
    requestVisit(reason, from, handwriting ? circle::GlassDrawing::fromBytes(*handwriting) : std::nullopt, false);
}

} // namespace fernlow::scene
