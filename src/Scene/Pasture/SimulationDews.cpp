#include "Scene/Pasture/Simulation.h"

#include "Records/TouchFeed.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"
#include "Scene/Dews/DewRing.h"
#include "Scene/Play/PlayClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

using Phase = DewCluster::Phase;

constexpr float pi = std::numbers::pi_v<float>;

// Where the user's sheep stands on screen while it is fully grown and seen.
struct Shown {
    std::shared_ptr<Sheep> sheep;
    Simulation::SheepSpot spot;
};

std::optional<Shown> userSheep(const Simulation& scene) {
    if (!scene.circle.me) return std::nullopt;
    std::shared_ptr<Sheep> s = scene.player(*scene.circle.me);
    if (!s || s->spawn < 1) return std::nullopt;
    const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(*s);
    if (!spot) return std::nullopt;
    return Shown{std::move(s), *spot};
}

int flowerKind(const Simulation& scene, const std::string& id) {
    return static_cast<int>(scene.circle.flower(id));
}

std::string memberName(const Simulation& scene, const std::string& id) {
    const circle::CircleMember* m = scene.circle.member(id);
    return m ? m->name : std::string();
}

float clampf(float x, float lo, float hi) { return std::max(lo, std::min(x, hi)); }

void closeDews(DewCluster& dews) { dews.close(); }

void replay(Simulation& scene, const std::string& friendId, const std::vector<circle::Touch>& touches) {
    if (!scene.circle.me) return;
    const std::string& me = *scene.circle.me;
    DewCluster& dews = scene.stage.dews;
    const circle::Touch* newest = nullptr;
    for (const circle::Touch& t : touches) {
        if (!newest || t.last > newest->last) newest = &t;
    }
    const bool answered = !touches.empty() && std::all_of(touches.begin(), touches.end(),
                                                          [](const auto& t) { return t.reply.has_value(); });
    const std::shared_ptr<Sheep> friendSheep = scene.player(friendId);
    const std::shared_ptr<Sheep> mine = scene.player(me);
    if (answered && friendSheep && mine) {
        scene.rendezvous(*mine, *friendSheep, false, true);
    } else {
        scene.playTouch(friendId, me, true);
    }
    if (!newest) return;

    std::string text = memberName(scene, friendId) + " · " + clockText(newest->at);
    std::int64_t taps = 0;
    for (const circle::Touch& t : touches) taps += t.count;
    if (taps >= 2) {
        text += L(" · {0} 下", " · ×{0}", std::to_string(taps));
    }
    dews.replayTag = DewCluster::ReplayTag{friendId, text, scene.time};
    if (!answered) {
        dews.bubble = DewCluster::Bubble{friendId, newest->id, scene.time + 1.5, scene.time + 8.0, false};
    }
}

void openDew(Simulation& scene, const std::string& friendId) {
    DewCluster& dews = scene.stage.dews;
    const auto found = std::find_if(dews.drops.begin(), dews.drops.end(),
                                    [&](const DewCluster::Drop& d) { return !d.leaving && d.friendId == friendId; });
    if (found == dews.drops.end()) return;
    found->leaving = true;
    found->goal = found->pos;
    found->goalR = 0.5f;
    const std::vector<circle::Touch> touches = found->touches;
    dews.opening = DewCluster::Opening{friendId, scene.time};
    closeDews(dews);
    dews.pending = DewCluster::Pending{friendId, scene.time + (Motion::reduced() ? 0.3 : 0.55), touches};
    if (PastureReports* reports = scene.reports()) {
        reports->openDew(friendId);
    }
}

void openRing(Simulation& scene) {
    DewCluster& dews = scene.stage.dews;
    const std::vector<std::string> friends = dews.friends();
    if (friends.size() < 2) return;
    const float H = scene.size.y;
    const float base = std::max(dews.sheepHalf + 1.5f * dews.baseR, 58.0f);
    // The ring's layout works with y upwards.
    DewRing::Box safe{{6, 6}, {scene.size.x - 12, scene.size.y - 12}};
    if (scene.dewSafe) {
        const ScreenRect& r = *scene.dewSafe;
        safe = {{r.min.x, H - r.max.y}, {r.max.x - r.min.x, r.max.y - r.min.y}};
    }
    std::vector<DewRing::Box> avoid;
    for (const ScreenRect& r : scene.dewAvoid) {
        avoid.push_back({{r.min.x, H - r.max.y}, {r.max.x - r.min.x, r.max.y - r.min.y}});
    }
    const float2 sheepUp{dews.sheepCenter.x, H - dews.sheepCenter.y};
    const DewRing layout = DewRing::make(friends.size(), sheepUp, dews.sheepHalf, base, safe, avoid);
    DewCluster::Ring ring;
    ring.center = {layout.center.x, H - layout.center.y};
    ring.radius = layout.radius;
    for (std::size_t i = 0; i < friends.size(); ++i) {
        const float a = layout.angles[i];
        ring.points[friends[i]] = {layout.center.x + std::cos(a) * layout.radius,
                                   H - (layout.center.y + std::sin(a) * layout.radius)};
    }
    dews.ring = std::move(ring);
    dews.phase = Phase::open;
    dews.phaseStart = scene.time;
    dews.lastNear = scene.time;
    int i = 0;
    for (DewCluster::Drop& d : dews.drops) {
        if (d.leaving) continue;
        d.vel += float2{3.0f * static_cast<float>(i), -30};
        ++i;
    }
}

std::optional<std::string> dropPicked(const DewCluster& dews, float2 point, bool dragging) {
    if (dews.phase != Phase::open || !dews.ring) return std::nullopt;
    const DewCluster::Ring& ring = *dews.ring;
    std::optional<std::string> best;
    float bestDistance = 1.7f * dews.baseR;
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
    if (!(reach > 0.38f * ring.radius && reach < 3.5f * dews.baseR + ring.radius)) return std::nullopt;
    const float heading = std::atan2(v.y, v.x);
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

void lightDrop(Simulation& scene, const std::optional<std::string>& friendId) {
    DewCluster& dews = scene.stage.dews;
    dews.lit = friendId;
    if (!friendId || !scene.circle.me) return;
    const std::shared_ptr<Sheep> f = scene.player(*friendId);
    const std::shared_ptr<Sheep> u = scene.player(*scene.circle.me);
    if (!f || !u || f->play.busy()) return;
    // The friend's sheep turns to look at the user's while its drop is lit.
    const float2 v = u->pos - f->pos;
    f->play.turn = PlayPose::Turn{std::atan2(v.y, v.x), scene.time + 1.2};
    f->play.stayUntil = std::max(f->play.stayUntil, scene.time + 2);
    f->graze = 0;
    f->look = clampf(v.x / 1.5f, -1, 1);
}

void takeFeed(Simulation& scene) {
    TouchStage& stage = scene.stage;
    if (stage.feedRevision == circle::TouchFeed::revision()) return;
    stage.feedRevision = circle::TouchFeed::revision();
    stage.dews.sync(circle::TouchFeed::dews(), [&](const std::string& id) { return flowerKind(scene, id); },
                    scene.time);
    for (const circle::TouchMoment& m : circle::TouchFeed::moments()) {
        if (m.seq <= stage.momentSeq) continue;
        stage.momentSeq = m.seq;
        if (!scene.circle.me) continue;
        const std::string& me = *scene.circle.me;
        const std::shared_ptr<Sheep> mine = scene.player(me);
        using Kind = circle::TouchMoment::Kind;
        switch (m.kind) {
        case Kind::delivered:
            break;
        case Kind::opened:
            if (mine) mine->wear.bloom(2.2f);
            break;
        case Kind::replied:
            if (mine) mine->wear.bloom(1.2f);
            break;
        case Kind::arrivedReply: {
            const std::shared_ptr<Sheep> theirs = scene.player(m.friendId);
            if (theirs && mine) {
                scene.rendezvous(*mine, *theirs, false, false);
            } else {
                scene.playTouch(m.friendId, me, false);
            }
            break;
        }
        case Kind::arrived:
            scene.playTouch(m.friendId, me, false);
            break;
        }
    }
}

} // namespace

void Simulation::updateTouches(float dt) {
    takeFeed(*this);
    DewCluster& dews = stage.dews;
    const std::optional<Shown> shown = userSheep(*this);
    if (!shown || dews.isEmpty()) {
        dews.anchor.reset();
        return;
    }
    const bool reduced = Motion::reduced();
    const float2 p = shown->spot.feet;
    const float s = shown->spot.ppm;
    const Sheep& mine = *shown->sheep;
    const float hop = mine.hop;

    dews.baseR = clampf(0.15f * s, 10, 19);
    dews.sheepHalf = std::max(0.62f * s, 24.0f);
    dews.sheepCenter = {p.x, p.y - 0.5f * s * (1 + hop)};
    const float baseR = dews.baseR;

    float2 target{std::cos(mine.heading) >= 0 ? p.x - 0.5f * s : p.x + 0.5f * s, 0};
    target.x = std::min(std::max(target.x, 2 * baseR + 8), size.x - 2 * baseR - 8);
    target.y = std::max(p.y - (1.16f * s + hop * s), 2 * baseR + 30);
    if (dewSafe) {
        const float2 lo = dewSafe->min + float2{1.6f * baseR, 2.2f * baseR};
        const float2 hi = dewSafe->max - float2{1.6f * baseR, 1.6f * baseR};
        target = {std::min(std::max(target.x, lo.x), hi.x), std::min(std::max(target.y, lo.y), hi.y)};
    }

    if (!dews.anchor) {
        dews.anchor = target;
        dews.anchorVel = {};
    } else {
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
            const float t = clampf((d - 0.8f * baseR) / (3.2f * baseR - 0.8f * baseR), 0, 1);
            w = 1 - t * t * (3 - 2 * t);
        }
    }
    dews.drawVel += dt * ((w - dews.draw) * 90 - 13 * dews.drawVel);
    dews.draw = clampf(dews.draw + dt * dews.drawVel, -0.2f, 1.3f);

    if (dews.phase == Phase::open) {
        if (dews.pointer && dews.ring &&
            distance(*dews.pointer, dews.ring->center) < 3 * baseR + dews.ring->radius) {
            dews.lastNear = time;
        }
        if (!dews.pressing && time - std::max(dews.phaseStart, dews.lastNear) > 2.2) {
            closeDews(dews);
        }
    }
    if (dews.phase == Phase::pressed && friends.size() >= 2 && time - dews.phaseStart > 0.1) {
        openRing(*this);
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
            if (found == ring.points.end()) {
                d.goal = anchor;
                d.goalR = 0.5f;
                continue;
            }
            float2 g = found->second;
            const bool isLit = dews.lit == d.friendId;
            if (litPoint && !isLit) {
                const float gap = distance(g, *litPoint);
                if (gap > 1 && gap < 1.4f * ring.radius) {
                    g += (g - *litPoint) / gap * (0.19f * ring.radius * (1 - gap / (1.4f * ring.radius)));
                }
            }
            d.goal = g;
            d.goalR = (isLit ? 1.28f : 0.98f) * baseR;
        }
    } else if (dews.phase != Phase::open) {
        const bool pressed = dews.phase == Phase::pressed;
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
                        d.goal += v / reach * (std::min(0.35f * baseR, 0.18f * reach) * dews.draw);
                    }
                    d.goalR *= 1 + 0.1f * dews.draw;
                }
            } else {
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
    const DewCluster::Drop* main = nullptr;
    for (const DewCluster::Drop& d : dews.drops) {
        if (!d.leaving) {
            main = &d;
            break;
        }
    }
    for (DewCluster::Drop& d : dews.drops) {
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
        const float m = d.leaving ? std::min(7 * dt, 1.0f) : std::min(5 * dt, 1.0f);
        d.alpha += m * (a - d.alpha);
        const float l = dews.lit == d.friendId ? 1.0f : 0.0f;
        d.lit += std::min(10 * dt, 1.0f) * (l - d.lit);
        float o = 0.25f;
        if (dews.lit == d.friendId) {
            o = 1;
        } else if (dews.phase == Phase::rest && &d == main) {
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
        const DewCluster::Pending due = *dews.pending;
        dews.pending.reset();
        replay(*this, due.friendId, due.touches);
    }
    if (dews.replayTag && time - dews.replayTag->start > 3.6) {
        dews.replayTag.reset();
    }
    if (dews.bubble && dews.bubble->until < time) {
        dews.bubble.reset();
    }
}

std::optional<ScreenRect> Simulation::bubbleRect() const {
    const DewCluster& dews = stage.dews;
    if (!dews.bubble) return std::nullopt;
    const std::optional<Shown> shown = userSheep(*this);
    if (!shown) return std::nullopt;
    float2 c{shown->spot.feet.x, shown->spot.feet.y - 1.55f * shown->spot.ppm - 6};
    if (c.y - 14 < 4) c.y = 18;
    return ScreenRect{c - float2{46, 14}, c + float2{46, 14}};
}

std::optional<HitTarget> Simulation::dewHit(float2 point) const {
    const DewCluster& dews = stage.dews;
    if (dews.bubble && time - dews.bubble->start > 0.25) {
        if (const std::optional<ScreenRect> box = bubbleRect()) {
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
    if (distance(point, *dews.anchor) < std::max(1.45f * dews.baseR, 16.0f)) return HitTarget::dew();
    return std::nullopt;
}

std::optional<ScreenRect> Simulation::dewRect() const {
    const DewCluster& dews = stage.dews;
    if (dews.phase == Phase::open && dews.ring) {
        const float reach = 1.9f * dews.baseR + dews.ring->radius;
        return ScreenRect{dews.ring->center - float2{reach, reach}, dews.ring->center + float2{reach, reach}};
    }
    if (dews.anchor) {
        const float reach = std::max(1.45f * dews.baseR, 16.0f);
        return ScreenRect{*dews.anchor - float2{reach, reach}, *dews.anchor + float2{reach, reach}};
    }
    return std::nullopt;
}

void Simulation::dewHover(std::optional<float2> point) {
    DewCluster& dews = stage.dews;
    dews.pointer = point;
    if (dews.phase != Phase::open) return;
    const std::optional<std::string> pick = point ? dropPicked(dews, *point, dews.pressing) : std::nullopt;
    if (pick != dews.lit) {
        lightDrop(*this, pick);
    }
}

void Simulation::dewDown(float2 point) {
    DewCluster& dews = stage.dews;
    dews.pressing = true;
    dews.pressStart = point;
    dews.moved = false;
    if (dews.phase == Phase::open) {
        dews.lit = dropPicked(dews, point, false);
        return;
    }
    dews.phase = Phase::pressed;
    dews.phaseStart = time;
    dews.drawVel -= 6;
}

void Simulation::dewDrag(float2 point) {
    DewCluster& dews = stage.dews;
    dews.pointer = point;
    if (dews.pressStart && distance(point, *dews.pressStart) > 7) {
        dews.moved = true;
    }
    if (dews.phase == Phase::open) {
        dewHover(point);
    }
}

void Simulation::dewUp(float2 point) {
    DewCluster& dews = stage.dews;
    dews.pressing = false;
    if (dews.phase == Phase::pressed) {
        const std::vector<std::string> friends = dews.friends();
        if (friends.size() == 1 && dews.anchor &&
            distance(point, *dews.anchor) < std::max(2.2f * dews.baseR, 22.0f)) {
            openDew(*this, friends.front());
        } else {
            dews.phase = Phase::rest;
        }
    } else if (dews.phase == Phase::open) {
        if (dews.moved) {
            if (const std::optional<std::string> pick = dropPicked(dews, point, true)) {
                openDew(*this, *pick);
            } else {
                closeDews(dews);
            }
        } else if (const std::optional<std::string> pick = dropPicked(dews, point, false)) {
            openDew(*this, *pick);
        } else if (dews.lit) {
            openDew(*this, *dews.lit);
        } else if (dews.ring && distance(point, dews.ring->center) < 0.45f * dews.ring->radius && dews.pressStart &&
                   distance(point, *dews.pressStart) < 7 &&
                   (!dews.lastPressOpen || time - *dews.lastPressOpen > 0.35)) {
            closeDews(dews);
        }
    }
    dews.lastPressOpen.reset();
    if (dews.phase == Phase::open && time - dews.phaseStart < 0.6) {
        dews.lastPressOpen = time;
    }
    dews.pressStart.reset();
}

void Simulation::bubbleTap() {
    DewCluster& dews = stage.dews;
    if (!dews.bubble) return;
    const DewCluster::Bubble bubble = *dews.bubble;
    dews.bubble.reset();
    if (reports_) {
        reports_->tapBack(bubble.friendId, bubble.touch);
    }
    if (!circle.me) return;
    const std::shared_ptr<Sheep> mine = player(*circle.me);
    const std::shared_ptr<Sheep> theirs = player(bubble.friendId);
    if (mine && theirs) {
        rendezvous(*mine, *theirs, false, false);
    }
}

void Simulation::dewSprites(float scale, std::vector<frame::SpriteInstance>& into) const {
    const DewCluster& dews = stage.dews;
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
