/*
 * Runs the dews from feed to sprites. Each step takes the feed, places the anchor beside the
 * sheep, settles the phase, gives every drop a goal and then moves the drops towards their goals
 * by springs. Pointer calls between steps change only the state in the shared cluster: a press
 * leads to the pressed phase, which the step turns into an open ring or the release turns into an
 * opened dew. An opened dew waits as pending until a later step replays its touches, which sets
 * the tag and perhaps the tap-back bubble.
 */
#include "Scene/Dews/TouchStage.h"

#include "Records/TouchFeed.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"
#include "Scene/Dews/DewRing.h"
#include "Scene/Play/Nuzzle.h"
#include "Scene/Play/PlayClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

using Phase = DewCluster::Phase;

constexpr float pi = std::numbers::pi_v<float>;

// Should lo exceed hi, the result is lo, where std::clamp would be undefined.
float clampf(float x, float lo, float hi) { return std::max(lo, std::min(x, hi)); }

// The ring's layout works with y upwards.
DewRing::Box upwards(const ScreenRect& r, float height) {
    // The lower screen edge becomes the box's origin: in a view 600 high, rows 100 to 150 turn
    // into an origin at 450 and a height of 50.
    return {{r.min.x, height - r.max.y}, {r.max.x - r.min.x, r.max.y - r.min.y}};
}

} // namespace

void TouchStage::replay(DewScene& scene, const std::string& friendId, const std::vector<circle::Touch>& touches) {
    if (!scene.knowsMe()) return;
    const circle::Touch* newest = nullptr;
    for (const circle::Touch& t : touches) {
        if (!newest || t.last > newest->last) newest = &t;
    }
    // The empty check matters because all_of is true for an empty list, which would count as
    // answered.
    const bool answered = !touches.empty() && std::all_of(touches.begin(), touches.end(),
                                                          [](const auto& t) { return t.reply.has_value(); });
    // The meeting is tried only when every touch has a reply. Since meet does nothing when it
    // returns false, the plain touch can follow without the two playing together.
    if (!answered || !scene.meet(friendId, true)) {
        scene.touchFrom(friendId, true);
    }
    if (!newest) return;

    const double time = scene.now();
    std::string text = scene.nameOf(friendId) + " · " + clockText(newest->at);
    // Sums the counts over all touches, so two touches of 1 and 2 taps show as 3. A single tap
    // adds nothing to the text.
    std::int64_t taps = 0;
    for (const circle::Touch& t : touches) taps += t.count;
    if (taps >= 2) {
        text += L(" · {0} 下", " · ×{0}", std::to_string(taps));
    }
    dews_.replayTag = DewCluster::ReplayTag{friendId, text, time};
    // The bubble is set now but starts 1.5 s later and ends 8 s from now, so it shows for 6.5 s.
    // It answers the newest touch only.
    if (!answered) {
        dews_.bubble = DewCluster::Bubble{friendId, newest->id, time + 1.5, time + 8.0, false};
    }
}

void TouchStage::openDew(DewScene& scene, const std::string& friendId) {
    const auto found = std::find_if(dews_.drops.begin(), dews_.drops.end(),
                                    [&](const DewCluster::Drop& d) { return !d.leaving && d.friendId == friendId; });
    if (found == dews_.drops.end()) return;
    // Leaving with its goal set to its own position, the drop shrinks and fades where it stands.
    // The step leaves this goal alone as long as the opening names the same friend.
    found->leaving = true;
    found->goal = found->pos;
    found->goalR = 0.5f;
    // The copy is needed because the drop may be erased once it has faded, while the replay still
    // needs its touches.
    const std::vector<circle::Touch> touches = found->touches;
    const double time = scene.now();
    dews_.opening = DewCluster::Opening{friendId, time};
    dews_.close();
    dews_.pending = DewCluster::Pending{friendId, time + (Motion::reduced() ? 0.3 : 0.55), touches};
    scene.opened(friendId);
}

void TouchStage::openRing(DewScene& scene) {
    const std::vector<std::string> friends = dews_.friends();
    // With fewer than two friends the phase stays as it is, since a ring has nothing to choose
    // between.
    if (friends.size() < 2) return;
    const float2 size = scene.viewSize();
    const float H = size.y;
    // With a baseR of 14 and a sheepHalf of 40 this gives 61 points; the floor of 58 takes over
    // for small sheep.
    const float base = std::max(dews_.sheepHalf + 1.5f * dews_.baseR, 58.0f);
    DewRing::Box safe{{6, 6}, {size.x - 12, size.y - 12}};
    if (safe_) safe = upwards(*safe_, H);
    std::vector<DewRing::Box> avoid;
    for (const ScreenRect& r : avoid_) avoid.push_back(upwards(r, H));
    const float2 sheepUp{dews_.sheepCenter.x, H - dews_.sheepCenter.y};
    const DewRing layout = DewRing::make(friends.size(), sheepUp, dews_.sheepHalf, base, safe, avoid);
    DewCluster::Ring ring;
    ring.center = {layout.center.x, H - layout.center.y};
    ring.radius = layout.radius;
    // Angles and friends share one index, so the drop order decides the places: the first friend
    // gets the largest angle. The y coordinate is flipped back to screen points here.
    for (std::size_t i = 0; i < friends.size(); ++i) {
        const float a = layout.angles[i];
        ring.points[friends[i]] = {layout.center.x + std::cos(a) * layout.radius,
                                   H - (layout.center.y + std::sin(a) * layout.radius)};
    }
    dews_.ring = std::move(ring);
    dews_.phase = Phase::open;
    dews_.phaseStart = scene.now();
    // Counting as near from the start gives the ring its full idle time even if the pointer never
    // approaches.
    dews_.lastNear = scene.now();
    int i = 0;
    for (DewCluster::Drop& d : dews_.drops) {
        if (d.leaving) continue;
        // Kicks the staying drops upwards at 30 points per second, with a growing sideways part:
        // the third gets 6 to the right. The springs take over from there.
        d.vel += float2{3.0f * static_cast<float>(i), -30};
        ++i;
    }
}

std::optional<std::string> TouchStage::dropPicked(float2 point, bool dragging) const {
    if (dews_.phase != Phase::open || !dews_.ring) return std::nullopt;
    const DewCluster::Ring& ring = *dews_.ring;
    std::optional<std::string> best;
    // A direct pick takes the nearest drop within this distance, which is 23.8 points for a baseR
    // of 14.
    float bestDistance = 1.7f * dews_.baseR;
    for (const auto& [id, p] : ring.points) {
        const float d = distance(point, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = id;
        }
    }
    if (best || !dragging) return best;
    const float2 v = point - ring.center;
    const float reach = length(v);
    // A drag that hits no drop may still pick by direction. With a radius of 61 and a baseR of 14
    // the pointer must be between about 23 and 110 points from the centre, so neither a small move
    // near the middle nor a far one picks anything.
    if (!(reach > 0.38f * ring.radius && reach < 3.5f * dews_.baseR + ring.radius)) return std::nullopt;
    const float heading = std::atan2(v.y, v.x);
    // Starting at an eighth of a full turn means that a drop more than 45 degrees off the drag's
    // direction is not picked.
    float bestTurn = pi / 4;
    for (const auto& [id, p] : ring.points) {
        const float2 w = p - ring.center;
        const float turn = std::fabs(shortestTurn(std::atan2(w.y, w.x) - heading));
        if (turn < bestTurn) {
            bestTurn = turn;
            best = id;
        }
    }
    return best;
}

void TouchStage::lightDrop(DewScene& scene, const std::optional<std::string>& friendId) {
    dews_.lit = friendId;
    if (!friendId || !scene.knowsMe()) return;
    scene.turnToMine(*friendId);
}

void TouchStage::takeFeed(DewScene& scene) {
    if (feedRevision_ == circle::TouchFeed::revision()) return;
    feedRevision_ = circle::TouchFeed::revision();
    dews_.sync(circle::TouchFeed::dews(), [&](const std::string& id) { return scene.flowerOf(id); }, scene.now());
    for (const circle::TouchMoment& m : circle::TouchFeed::moments()) {
        // This relies on moments listed in rising seq, as one that comes after a higher number is
        // skipped. The number is stored before the knowsMe check, so moments met while the user is
        // unknown are dropped and not played later.
        if (m.seq <= momentSeq_) continue;
        momentSeq_ = m.seq;
        if (!scene.knowsMe()) continue;
        using Kind = circle::TouchMoment::Kind;
        switch (m.kind) {
        case Kind::delivered:
            break;
        case Kind::opened:
            scene.bloomMine(2.2f);
            break;
        case Kind::replied:
            scene.bloomMine(1.2f);
            break;
        case Kind::arrivedReply:
            if (!scene.meet(m.friendId, false)) scene.touchFrom(m.friendId, false);
            break;
        case Kind::arrived:
            scene.touchFrom(m.friendId, false);
            break;
        }
    }
}

void TouchStage::step(float dt, DewScene& scene) {
    takeFeed(scene);
    DewCluster& dews = dews_;
    const std::optional<DewScene::Mine> shown = scene.mine();
    // Dropping the anchor makes the next shown cluster start at its target instead of springing
    // over from an old place, and also stops hits on the dews. Everything below waits meanwhile,
    // including a pending replay.
    if (!shown || dews.isEmpty()) {
        dews.anchor.reset();
        return;
    }
    const bool reduced = Motion::reduced();
    const double time = scene.now();
    const float2 size = scene.viewSize();
    const float2 p = shown->feet;
    const float s = shown->ppm;
    const float hop = shown->hop;

    // A sheep at 100 points per metre gives 15; at 50 the floor of 10 applies and at 200 the cap
    // of 19.
    dews.baseR = clampf(0.15f * s, 10, 19);
    dews.sheepHalf = std::max(0.62f * s, 24.0f);
    dews.sheepCenter = {p.x, p.y - 0.5f * s * (1 + hop)};
    const float baseR = dews.baseR;

    float2 target{std::cos(shown->heading) >= 0 ? p.x - 0.5f * s : p.x + 0.5f * s, 0};
    // Keeps the cluster off the sides. The right limit is applied last and so wins in a view too
    // narrow for both.
    target.x = std::min(std::max(target.x, 2 * baseR + 8), size.x - 2 * baseR - 8);
    target.y = std::max(p.y - (1.16f * s + hop * s), 2 * baseR + 30);
    if (safe_) {
        const float2 lo = safe_->min + float2{1.6f * baseR, 2.2f * baseR};
        const float2 hi = safe_->max - float2{1.6f * baseR, 1.6f * baseR};
        target = {std::min(std::max(target.x, lo.x), hi.x), std::min(std::max(target.y, lo.y), hi.y)};
    }

    if (!dews.anchor) {
        dews.anchor = target;
        dews.anchorVel = {};
    } else {
        // The normal spring is underdamped and swings a little past its target (7.5 against a
        // critical value of about 10.2). The reduced one, at 16 against about 15.5, settles
        // without swinging.
        const float k = reduced ? 60.0f : 26.0f;
        const float c = reduced ? 16.0f : 7.5f;
        dews.anchorVel += ((target - *dews.anchor) * k - dews.anchorVel * c) * dt;
        *dews.anchor += dews.anchorVel * dt;
    }
    const float2 anchor = *dews.anchor;
    const std::vector<std::string> friends = dews.friends();

    float w = 0;
    if (dews.phase == Phase::rest && dews.pointer && !friends.empty()) {
        const float d = distance(*dews.pointer, anchor);
        if (d < 3.2f * baseR) {
            // The pull eases from 1 within 0.8 baseR of the anchor to 0 at 3.2 baseR. For a baseR
            // of 15 and a distance of 30, t is 18 / 36 = 0.5 and w is 0.5.
            const float t = clampf((d - 0.8f * baseR) / (3.2f * baseR - 0.8f * baseR), 0, 1);
            w = 1 - t * t * (3 - 2 * t);
        }
    }
    dews.drawVel += dt * ((w - dews.draw) * 90 - 13 * dews.drawVel);
    // This spring overshoots too, so the limits leave room on both sides of the 0 to 1 range; a
    // press uses the negative side.
    dews.draw = clampf(dews.draw + dt * dews.drawVel, -0.2f, 1.3f);

    if (dews.phase == Phase::open) {
        if (dews.pointer && dews.ring &&
            distance(*dews.pointer, dews.ring->center) < 3 * baseR + dews.ring->radius) {
            dews.lastNear = time;
        }
        // The ring closes 2.2 s after it opened or the pointer was last near, whichever is later,
        // but not while a press is held.
        if (!dews.pressing && time - std::max(dews.phaseStart, dews.lastNear) > 2.2) {
            dews.close();
        }
    }
    // Holding the press for more than 0.1 s opens the ring under the finger, so one gesture can
    // press, drag to a drop and release.
    if (dews.phase == Phase::pressed && friends.size() >= 2 && time - dews.phaseStart > 0.1) {
        openRing(scene);
    }

    if (dews.phase == Phase::open && dews.ring) {
        const DewCluster::Ring& ring = *dews.ring;
        const float2* litPoint = nullptr;
        if (dews.lit) {
            const auto found = ring.points.find(*dews.lit);
            if (found != ring.points.end()) litPoint = &found->second;
        }
        for (DewCluster::Drop& d : dews.drops) {
            const auto found = ring.points.find(d.friendId);
            // Leaving drops and friends who arrived after the ring opened have no place in it.
            // They shrink to 0.5 at the anchor, below the 0.6 that sprites draws.
            if (found == ring.points.end()) {
                d.goal = anchor;
                d.goalR = 0.5f;
                continue;
            }
            float2 g = found->second;
            const bool isLit = dews.lit == d.friendId;
            if (litPoint && !isLit) {
                const float gap = distance(g, *litPoint);
                // The lit drop pushes its neighbours away, less the further they are. With a
                // radius of 60 and a gap of 42, half of the 84 point range, the push is 0.19 * 60
                // * 0.5 = 5.7 points. The lower bound avoids dividing by a gap near zero.
                if (gap > 1 && gap < 1.4f * ring.radius) {
                    g += (g - *litPoint) / gap * (0.19f * ring.radius * (1 - gap / (1.4f * ring.radius)));
                }
            }
            d.goal = g;
            d.goalR = (isLit ? 1.28f : 0.98f) * baseR;
        }
    } else if (dews.phase != Phase::open) {
        const bool pressed = dews.phase == Phase::pressed;
        // Here -1 marks the main drop, the first that is not leaving; from 0 on the others are
        // placed as small satellites around the anchor.
        int j = -1;
        for (DewCluster::Drop& d : dews.drops) {
            if (d.leaving) {
                if (!(dews.opening && dews.opening->friendId == d.friendId)) {
                    d.goal = anchor;
                    d.goalR = 0.5f * baseR;
                }
                continue;
            }
            if (j < 0) {
                d.goal = pressed ? anchor + float2{0, 2} : anchor;
                d.goalR = pressed ? 0.86f * baseR : baseR;
                if (dews.pointer && dews.draw > 0) {
                    const float2 v = *dews.pointer - anchor;
                    const float reach = length(v);
                    if (reach > 0.5f) {
                        // The main drop leans towards the pointer by 0.18 of the distance, capped
                        // at 0.35 baseR: for a baseR of 15 that is 3.6 points at a distance of 20
                        // and at most 5.25, times the pull.
                        d.goal += v / reach * (std::min(0.35f * baseR, 0.18f * reach) * dews.draw);
                    }
                    d.goalR *= 1 + 0.1f * dews.draw;
                }
            } else {
                // Satellites follow each other by 1.1 radians. The first, at 2.4, sits to the
                // lower left because y runs downwards.
                const float a = 2.4f + 1.1f * static_cast<float>(j);
                d.goal = anchor + float2{0.95f * std::cos(a), 0.9f * std::sin(a)} * baseR;
                d.goalR = (j <= 2 ? 0.3f : 0.5f) * baseR;
            }
            ++j;
        }
    }

    const float k = reduced ? 220.0f : 150.0f;
    const float c = reduced ? 30.0f : 15.0f;
    bool moving = std::fabs(dews.drawVel) > 0.01f || distance(anchor, target) > 24;
    // Points into the drops, so nothing may be added or erased until the loop below is done.
    const DewCluster::Drop* main = nullptr;
    for (const DewCluster::Drop& d : dews.drops) {
        if (!d.leaving) {
            main = &d;
            break;
        }
    }
    for (DewCluster::Drop& d : dews.drops) {
        // A new drop's first step puts it at the sheep with radius 1, and it then grows out to its
        // goal.
        if (d.born) {
            d.born = false;
            d.pos = {dews.sheepCenter.x, dews.sheepCenter.y - 0.25f * s};
            d.vel = {};
            d.r = 1;
        }
        d.vel += ((d.goal - d.pos) * k - d.vel * c) * dt;
        d.pos += d.vel * dt;
        d.rVel += dt * (k * (d.goalR - d.r) - c * d.rVel);
        d.r = std::max(d.r + dt * d.rVel, 0.5f);
        const float a = d.leaving ? 0.0f : 1.0f;
        // Capping the share at 1 keeps a long frame from overshooting: at a dt of 0.2 the fade
        // would otherwise move by 1.4 times the remaining difference.
        const float m = d.leaving ? std::min(7 * dt, 1.0f) : std::min(5 * dt, 1.0f);
        d.alpha += m * (a - d.alpha);
        const float l = dews.lit == d.friendId ? 1.0f : 0.0f;
        d.lit += std::min(10 * dt, 1.0f) * (l - d.lit);
        float o = 0.25f;
        if (dews.lit == d.friendId) {
            o = 1;
        } else if (dews.phase == Phase::rest && &d == main) {
            // At rest only the main drop opens as the pointer nears: a pull of 0.5 gives 0.6. The
            // pull can be negative, hence the floor.
            o = 0.2f + 0.8f * std::max(dews.draw, 0.0f);
        }
        d.open += std::min(6 * dt, 1.0f) * (o - d.open);
        if (length(d.goal - d.pos) > 4 || std::fabs(d.rVel) > 2 || std::fabs(a - d.alpha) > 0.01f) {
            moving = true;
        }
    }
    dews.moving = moving;
    std::erase_if(dews.drops, [](const DewCluster::Drop& d) { return d.leaving && d.alpha < 0.02f; });

    if (dews.opening && time - dews.opening->start > 0.55) {
        dews.opening.reset();
    }
    if (dews.pending && dews.pending->at <= time) {
        // Pending is copied and cleared before the replay, so it plays once and the replay does
        // not read from a reset value.
        const DewCluster::Pending due = *dews.pending;
        dews.pending.reset();
        replay(scene, due.friendId, due.touches);
    }
    if (dews.replayTag && time - dews.replayTag->start > 3.6) {
        dews.replayTag.reset();
    }
    if (dews.bubble && dews.bubble->until < time) {
        dews.bubble.reset();
    }
}

std::optional<ScreenRect> TouchStage::bubbleRect(const std::optional<DewScene::Mine>& mine) const {
    if (!dews_.bubble || !mine) return std::nullopt;
    float2 c{mine->feet.x, mine->feet.y - 1.55f * mine->ppm - 6};
    // Near the top the box is held at 4 points: feet at 120 with 80 points per metre would put the
    // centre at -10, so it becomes 18 and the box spans 4 to 32.
    if (c.y - 14 < 4) c.y = 18;
    return ScreenRect{c - float2{46, 14}, c + float2{46, 14}};
}

std::optional<HitTarget> TouchStage::hit(float2 point, double time, const std::optional<DewScene::Mine>& mine) const {
    const DewCluster& dews = dews_;
    // The bubble is tested before the dews and so wins where they overlap. As its start may lie in
    // the future, this also keeps it from being hit before it shows.
    if (dews.bubble && time - dews.bubble->start > 0.25) {
        if (const std::optional<ScreenRect> box = bubbleRect(mine)) {
            if (point.x >= box->min.x && point.x <= box->max.x && point.y >= box->min.y && point.y <= box->max.y) {
                return HitTarget::bubble();
            }
        }
    }
    if (!dews.anchor || dews.friends().empty()) return std::nullopt;
    if (dews.phase == Phase::open) {
        if (!dews.ring) return std::nullopt;
        if (distance(point, dews.ring->center) < 1.9f * dews.baseR + dews.ring->radius) return HitTarget::dew();
        return std::nullopt;
    }
    // The 16 point floor keeps small dews easy to hit: a baseR of 10 alone would give 14.5.
    if (distance(point, *dews.anchor) < std::max(1.45f * dews.baseR, 16.0f)) return HitTarget::dew();
    return std::nullopt;
}

std::optional<ScreenRect> TouchStage::rect() const {
    const DewCluster& dews = dews_;
    if (dews.phase == Phase::open && dews.ring) {
        // Uses the same reaches as the hit test, so the two must change together. The bubble is
        // not part of this box.
        const float reach = 1.9f * dews.baseR + dews.ring->radius;
        return ScreenRect{dews.ring->center - float2{reach, reach}, dews.ring->center + float2{reach, reach}};
    }
    if (dews.anchor) {
        const float reach = std::max(1.45f * dews.baseR, 16.0f);
        return ScreenRect{*dews.anchor - float2{reach, reach}, *dews.anchor + float2{reach, reach}};
    }
    return std::nullopt;
}

void TouchStage::hover(std::optional<float2> point, DewScene& scene) {
    dews_.pointer = point;
    if (dews_.phase != Phase::open) return;
    const std::optional<std::string> pick = point ? dropPicked(*point, dews_.pressing) : std::nullopt;
    // Only a change is passed on, so the friend's sheep is not told to turn again on every pointer
    // move.
    if (pick != dews_.lit) {
        lightDrop(scene, pick);
    }
}

void TouchStage::down(float2 point, double time) {
    DewCluster& dews = dews_;
    dews.pressing = true;
    dews.pressStart = point;
    dews.moved = false;
    // A press on a ring that is already open picks a drop at once and keeps the phase; restarting
    // as pressed would lose the open ring.
    if (dews.phase == Phase::open) {
        dews.lit = dropPicked(point, false);
        return;
    }
    dews.phase = Phase::pressed;
    dews.phaseStart = time;
    // The kick drives the pull downwards for a moment, so the main drop gives way under the press.
    dews.drawVel -= 6;
}

void TouchStage::drag(float2 point, DewScene& scene) {
    DewCluster& dews = dews_;
    dews.pointer = point;
    // Seven points of slack keep a shaky tap a tap. Once set, the flag stays until the next press,
    // even if the pointer returns.
    if (dews.pressStart && distance(point, *dews.pressStart) > 7) {
        dews.moved = true;
    }
    if (dews.phase == Phase::open) {
        hover(point, scene);
    }
}

void TouchStage::up(float2 point, DewScene& scene) {
    DewCluster& dews = dews_;
    const double time = scene.now();
    dews.pressing = false;
    if (dews.phase == Phase::pressed) {
        const std::vector<std::string> friends = dews.friends();
        // A lone dew opens straight from the press if released near the anchor. With several
        // friends, a release before the ring opened just returns to rest.
        if (friends.size() == 1 && dews.anchor &&
            distance(point, *dews.anchor) < std::max(2.2f * dews.baseR, 22.0f)) {
            openDew(scene, friends.front());
        } else {
            dews.phase = Phase::rest;
        }
    } else if (dews.phase == Phase::open) {
        if (dews.moved) {
            if (const std::optional<std::string> pick = dropPicked(point, true)) {
                openDew(scene, *pick);
            } else {
                dews.close();
            }
        } else if (const std::optional<std::string> pick = dropPicked(point, false)) {
            openDew(scene, *pick);
        } else if (dews.lit) {
            openDew(scene, *dews.lit);
        } else if (dews.ring && distance(point, dews.ring->center) < 0.45f * dews.ring->radius && dews.pressStart &&
                   distance(point, *dews.pressStart) < 7 &&
                   (!dews.lastPressOpen || time - *dews.lastPressOpen > 0.35)) {
            dews.close();
        }
    }
    dews.lastPressOpen.reset();
    // A release soon after the ring opened is remembered, so that another within 0.35 s, as in a
    // double click, does not close the ring from its middle. The reset above limits this to the
    // next release.
    if (dews.phase == Phase::open && time - dews.phaseStart < 0.6) {
        dews.lastPressOpen = time;
    }
    dews.pressStart.reset();
}

void TouchStage::tapBubble(DewScene& scene) {
    if (!dews_.bubble) return;
    const DewCluster::Bubble bubble = *dews_.bubble;
    // The bubble is removed before the scene is called, so a second tap finds none and cannot
    // answer the same touch twice.
    dews_.bubble.reset();
    scene.tappedBack(bubble.friendId, bubble.touch);
    if (!scene.knowsMe()) return;
    scene.meet(bubble.friendId, false);
}

void TouchStage::sprites(float scale, double time, std::vector<frame::SpriteInstance>& into) const {
    const DewCluster& dews = dews_;
    std::vector<DewCluster::Drop> visible;
    for (const DewCluster::Drop& d : dews.drops) {
        if (d.alpha > 0.01f && d.r > 0.6f) visible.push_back(d);
    }
    if (dews.phase == Phase::rest && dews.draw > 0.05f && dews.pointer) {
        const auto main = std::find_if(visible.begin(), visible.end(), [](const auto& d) { return !d.leaving; });
        if (main != visible.end()) {
            const float2 v = *dews.pointer - main->pos;
            const float reach = length(v);
            if (reach > 1) {
                DewCluster::Drop droplet = *main;
                droplet.kind = -1;
                // At a full pull with a main radius of 15, the droplet sits 12 points towards the
                // pointer with a radius of 6.3.
                droplet.pos = main->pos + v / reach * (main->r * (0.25f * dews.draw + 0.55f));
                droplet.r = 0.42f * main->r * std::min(dews.draw, 1.0f);
                visible.push_back(std::move(droplet));
            }
        }
    }
    if (visible.empty()) return;

    float2 lo{1e30f, 1e30f};
    float2 hi{-1e30f, -1e30f};
    for (const DewCluster::Drop& d : visible) {
        const float pad = 1.6f * d.r + 3;
        lo = {std::min(lo.x, d.pos.x - pad), std::min(lo.y, d.pos.y - pad)};
        hi = {std::max(hi.x, d.pos.x + pad), std::max(hi.y, d.pos.y + pad)};
    }
    const float2 centre = (lo + hi) * 0.5f;
    const float2 half = (hi - lo) * 0.5f;
    // At most 12 drops are drawn, and the droplet, added last, is the first to be cut. The
    // backdrop goes in ahead of them and carries their number, so the order and the count must
    // stay in step.
    const int n = std::min(static_cast<int>(visible.size()), 12);
    frame::SpriteInstance backdrop{};
    backdrop.pos = {centre.x * scale, centre.y * scale, half.x * scale, half.y * scale};
    backdrop.color = {1, 1, 1, 1};
    backdrop.shape = {9, 0, 0, 0.8f * scale};
    backdrop.extra = {0, static_cast<float>(n), 0, 0};
    into.push_back(backdrop);

    const bool reduced = Motion::reduced();
    for (int i = 0; i < n; ++i) {
        const DewCluster::Drop& d = visible[static_cast<std::size_t>(i)];
        // The radius sways by 1.5 percent, with the flower kind shifting the phase so that
        // different flowers do not sway in unison.
        const float wobble =
            reduced ? 1.0f
                    : 1 + 0.015f * static_cast<float>(std::sin(2.1 * time + 1.7 * static_cast<double>(d.kind)));
        frame::SpriteInstance drop{};
        drop.pos = {d.pos.x * scale, d.pos.y * scale, d.r * scale * wobble, 0};
        drop.color = {d.lit, d.open, d.alpha, static_cast<float>(d.kind)};
        drop.shape = {10, 0, 0, 0};
        into.push_back(drop);
    }
}

} // namespace fernlow::scene
