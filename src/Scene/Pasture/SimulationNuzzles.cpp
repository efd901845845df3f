/*
 * Starts nuzzles between two member sheep and stages the demonstration with two or three of them.
 * playTouch and rendezvous both lead to startNuzzle, which either lets a matching nuzzle run on or
 * frees both sheep from earlier partners and hands them one shared Nuzzle. advancePlay then moves
 * the pair and drops a nuzzle that its two sheep no longer share. stageNuzzles clears the meadow,
 * applies a made-up circle snapshot and then poses the sheep it finds for the seats, in that
 * order.
 */
#include "Scene/Pasture/Simulation.h"

#include "SceneBase/Text.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;

// The demo circle's own clock, so the staged members never look offline.
constexpr double demoEpoch = 1'800'000'000;

// The lowest the feet of a meadow sheep may stand in the demo, as a fraction of the view height.
constexpr float demoFeetLimit = 0.585f;

} // namespace

void Simulation::playTouch(const std::string& from, const std::string& to, bool replay) {
    const std::shared_ptr<Sheep> a = player(from);
    const std::shared_ptr<Sheep> b = player(to);
    if (a && b) {
        startNuzzle(*a, *b, Nuzzle::Style::cheek, replay, 1);
    }
}

void Simulation::rendezvous(Sheep& a, Sheep& b, bool /*contest*/, bool replay) {
    // A contest meets like any other rendezvous.
    startNuzzle(a, b, Nuzzle::Style::forehead, replay, 1);
}

void Simulation::startNuzzle(Sheep& a, Sheep& b, Nuzzle::Style style, bool replay, int beats) {
    // The code below dereferences both members freely and relies on this test.
    if (!a.member || !b.member || *a.member == *b.member) {
        return;
    }

    // The same two sheep already in the same kind of nuzzle: it goes on, a cheek one with more beats.
    const std::shared_ptr<Nuzzle> running = a.play.encounter;
    // A forehead nuzzle may be continued from either side; the other styles need the same sheep to
    // have started it.
    if (running && running == b.play.encounter && !running->cancelled && running->style == style &&
        running->replay == replay && (style == Nuzzle::Style::forehead || running->from == *a.member)) {
        const float elapsed = static_cast<float>(time - running->start);
        if (elapsed < running->settle + running->releaseAt()) {
            if (style == Nuzzle::Style::cheek) {
                // With 1 beat running, a burst of 2 raises it to 2 and a burst of 5 stops at 3.
                running->beats = std::min(std::max(running->beats, beats), 3);
                // Counted from the end of settling: at 1.0 s elapsed with 0.4 s of settling this
                // asks for 1.15. The max keeps a later tap from shortening it.
                running->prolongUntil = std::max(running->prolongUntil, elapsed - running->settle + 0.55f);
            }
            return;
        }
    }

    for (Sheep* x : {&a, &b}) {
        Sheep& other = x == &a ? b : a;
        PlayPose& pose = x->play;
        // A third sheep's touch is let go, while a touch between these two stays, so that a held
        // press can go on as a lean.
        if (pose.touch && pose.touch->from != *other.member) {
            pose.release();
        }
        if (pose.partner) {
            const std::shared_ptr<Sheep> old = player(*pose.partner);
            // The old partner is freed only if it still shares this very nuzzle; it may have moved
            // on to another one.
            if (old && pose.encounter && old->play.encounter == pose.encounter) {
                if (old->play.touch && old->play.touch->from == *x->member && *pose.partner != *other.member) {
                    old->play.release();
                }
                old->play.encounter.reset();
                old->play.partner.reset();
                old->play.stayUntil = time + 0.8;
            }
        }
        pose.turn.reset();
        pose.restUntil = 0;
        pose.stayUntil = time + 2;
        x->target.reset();
        x->mode = Sheep::Mode::alert;
        x->timer = 2.5f;
        x->hopsLeft = 0;
    }

    // a becomes the first sheep and b the second; advancePlay tells them apart by n->from.
    const Nuzzle::Stance first{a.pos, a.heading, a.sizeFactor()};
    const Nuzzle::Stance second{b.pos, b.heading, b.sizeFactor()};
    const auto nuzzle =
        std::make_shared<Nuzzle>(first, second, *a.member, *b.member, style, replay, beats, time, pairPreviewCenter_);
    a.play.partner = b.member;
    a.play.encounter = nuzzle;
    b.play.partner = a.member;
    b.play.encounter = nuzzle;
}

void Simulation::stageNuzzles(const SheepLook& me, bool pair) {
    // Set before cancelGesture, so that the cancel event is played in this scene and does not go
    // out over PlayBus.
    nuzzleDemo_ = true;
    pairPreviewCenter_.reset();
    members_.setCircleEpoch(demoEpoch);
    cancelGesture();
    contactBreeze_.reset();

    // Only the meadow sheep standing well up the view and at their plain size stay for the demo.
    flock_.removeIf([this](const std::shared_ptr<Sheep>& s) {
        // All member sheep leave too, which clears the way for the staged ones. In a view 1000
        // high, a meadow sheep with its feet at 600 goes, as the limit is 585.
        if (s->member || s->framingScale > 1) {
            return true;
        }
        const std::optional<SheepSpot> spot = screenSpot(*s);
        return !spot || spot->feet.y > demoFeetLimit * size.y;
    });
    // The menu may still point at a sheep that was just removed.
    if (menu_.sheep() && !flock_.contains(menu_.sheep())) menu_.close();

    SheepLook may(SheepLook::Wool::ivory, FlowerKind::pinkFive, true);
    may.dyeScarf(rawValue(SheepLook::Scarf::pink));
    if (!pair) {
        may.selectWool(SheepLook::Wool::peach);
    }
    const SheepLook ash(SheepLook::Wool::sky, FlowerKind::mintLeaves, false);

    struct Seat {
        std::string id;
        std::string name;
        SheepLook look;
    };
    std::vector<Seat> seats = {{"studio-me", L("我", "Me"), me}, {"studio-may", L("小满", "May"), may}};
    if (!pair) {
        seats.push_back({"studio-ash", L("阿栗", "Ash"), ash});
    }
    circle::CircleSnapshot staged;
    staged.me = "studio-me";
    const double now = circleNow();
    for (const Seat& seat : seats) {
        circle::CircleMember member;
        member.id = seat.id;
        member.name = seat.name;
        member.mood = Mood::calm;
        member.presence = circle::CircleMember::Presence::active;
        member.timeZone = "UTC";
        member.updated = now;
        if (seat.look.flower) {
            member.flower = static_cast<std::int64_t>(*seat.look.flower);
        }
        member.outfit = seat.look;
        staged.members.push_back(std::move(member));
    }
    // Must come before the loop below, which looks the seats up with player.
    applyCircle(staged);
    setLocalLook(me);

    const bool firstSnow = theme.isFirstSnow();
    const float framing = pair ? 2.25f : 1.65f;
    const float across[] = {0.5f, 0.21f, 0.78f};
    const float depths[] = {12.7f, 13.05f, 13.05f};
    const float trioHeadings[] = {1.45f, 0.68f, 2.5f};
    std::vector<float2> placedAt;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        const std::shared_ptr<Sheep> s = player(seats[i].id);
        if (!s) {
            continue;
        }
        s->framingScale = framing;
        if (pair) {
            // A lamb stands closer in: with seed 0.5 the factor is 0.6475, so its x is about 1.19
            // from the middle where a grown sheep's is 1.845.
            const float young = s->skip.lamb ? s->seed * 0.055f + 0.62f : 1.0f;
            s->pos = {(i == 0 ? -0.82f : 0.82f) * 2.25f * young, -12.8f};
            s->heading = i == 0 ? 0.72f : 2.53f;
        } else {
            // across is a fraction of the view width, so 0.5 gives x = 0 and 0.21 gives a point 58
            // percent of the way to the left edge at that depth.
            s->pos = {(2 * across[i] - 1) * depths[i] * camera.tanHalfFovX, -depths[i]};
            s->heading = trioHeadings[i];
        }
        s->graze = pair && i == 1 ? 0.83f : 0;
        s->mode = Sheep::Mode::alert;
        s->spawn = 1;
        s->expressLeft = 0;
        s->hop = 0;
        s->hopVel = 0;
        s->hopsLeft = 0;
        s->dusting = firstSnow ? 0.38f : 0;
        placedAt.push_back(s->pos);
    }
    // Needs both sheep, as a seat without one was skipped. startNuzzle hands this centre to each
    // later nuzzle; two grown sheep give (0, -12.8).
    if (pair && placedAt.size() == 2) {
        pairPreviewCenter_ = (placedAt[0] + placedAt[1]) * 0.5f;
    }
}

} // namespace fernlow::scene
