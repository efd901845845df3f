/*
 * Resolves pointer positions to things in the pasture and turns press, drag and release into
 * actions on them. hitTest picks the target, pointerDown starts what that target allows,
 * pointerDragged feeds a dew press or a play gesture, and pointerUp finishes whichever interaction
 * is open. What is under way lives in shared members: the held sheep in flock_, the dragged piece
 * in sky_, the hover in pointer_ and the hold in menu_. Targets carry an id rather than a pointer,
 * so each use looks the object up again and copes with its absence.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "SceneBase/Terrain.h"
#include "Scene/Play/PlayBus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::scene {

namespace {

using Kind = HitTarget::Kind;

// A press that slips this far off the hovered sheep's rectangle still reaches it, points.
constexpr float pressSlack = 6;
// A released piece must have been pulled this many sky units below where it was grabbed to fall to the ground.
constexpr float dropDepth = 6;

// Returns null when no sheep has the id, which happens when a stored hover outlives its sheep.
std::shared_ptr<Sheep> sheepWithID(const std::vector<std::shared_ptr<Sheep>>& sheep, int id) {
    for (const std::shared_ptr<Sheep>& s : sheep) {
        if (s->id == id) {
            return s;
        }
    }
    return nullptr;
}

// The result points into the vector itself, so it must not be kept across a change to the cloud
// list.
const Cloud* findCloud(const std::vector<Cloud>& clouds, int id) {
    for (const Cloud& cloud : clouds) {
        if (cloud.id == id) {
            return &cloud;
        }
    }
    return nullptr;
}

// Edges count as inside. With a grow of 6, a rectangle from x 100 to 140 accepts 94 to 146.
bool within(float2 p, const ScreenRect& rect, float grow) {
    return p.x >= rect.min.x - grow && p.x <= rect.max.x + grow && p.y >= rect.min.y - grow &&
           p.y <= rect.max.y + grow;
}

} // namespace

void Simulation::pointerMoved(std::optional<float2> to) {
    pointer_.moveTo(to, time);
    // During a drag the hover stays on the target that was pressed, whatever the pointer passes
    // over. The dew hover below is updated in either case.
    if (!isDragging()) {
        pointer_.hoverOver(to ? hitTest(*to) : std::nullopt, time);
    }
    dewHover(to);
}

// Precedence runs from dew, through the nearer of sheep and dog, to the clouds behind them. During
// a visit, or while the flock is still awaited, nothing can be hit.
std::optional<HitTarget> Simulation::hitTest(float2 p) const {
    if (visits.visit() || members_.waitingForFlock()) {
        return std::nullopt;
    }
    if (const std::optional<HitTarget> dew = dewHit(p)) {
        return dew;
    }

    const Sheep* nearest = nullptr;
    float nearestDepth = std::numeric_limits<float>::infinity();
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        // Sheep still appearing, popping, sheltered or waiting to drop in cannot be hit.
        if (s->spawn < 1 || s->popping || s->sheltered || s->dropAt) {
            continue;
        }
        const std::optional<SheepSpot> spot = screenSpot(*s);
        if (!spot) {
            continue;
        }
        const float k = spot->ppm;
        // Half the elevation raises the centre and the same half is added to the vertical radius,
        // so the ellipse always reaches from the feet to the raised sheep. At k 40 and elevation
        // 0.5, lift is 10, the centre is 28 above the feet and ry is 28.4: from 0.4 below the feet
        // to 56.4 above.
        const float lift = k * s->elevation() * 0.5f;
        const float2 centre{spot->feet.x, spot->feet.y - (lift + k * (s->bed ? 0.32f : 0.45f))};
        // Radii stop at 9 points so that distant sheep remain easy to hit. At k 10 and no press,
        // 5.8 becomes 9.
        const float rx = std::max(k * (s->play.press * 0.24f + 0.58f), 9.0f);
        const float ry = std::max(k * 0.46f + lift, 9.0f);
        const float dx = (p.x - centre.x) / rx;
        const float dy = (p.y - centre.y) / ry;
        // The nearest sheep wins; of two at the same depth the earlier one stays.
        if (dx * dx + dy * dy < 1 && spot->depth < nearestDepth) {
            nearest = s.get();
            nearestDepth = spot->depth;
        }
    }
    // The dog wins over a hit sheep behind it.
    if (const std::optional<DogSpot> dogAt = dogSpot(); dogAt && dogAt->depth < nearestDepth) {
        // Dividing by the radii turns the body ellipse into a unit circle. The head is tested as a
        // circle of its own. With no sheep hit, nearestDepth is still infinite, so the dog's depth
        // does not rule it out.
        const float2 body = (p - dogAt->center) / dogAt->radii;
        if (dot(body, body) < 1 || distance(p, dogAt->head) < dogAt->headRadius) {
            return HitTarget::collie();
        }
    }
    if (nearest) {
        return HitTarget::sheep(nearest->id);
    }

    const float u = skyUnit();
    for (const Cloud& cloud : sky_.clouds()) {
        // A cloud faded to 0.6 or less cannot be grabbed, nor can the part of a puff that would
        // hang below the flat bottom.
        if (cloud.fade <= 0.6f || p.y > cloud.center.y + 0.6f * u) {
            continue;
        }
        for (const CloudPuff& puff : cloud.puffs) {
            if (distance(p, cloud.center + puff.offset * u) < u * puff.radius * 0.96f) {
                return HitTarget::cloud(cloud.id);
            }
        }
    }
    return std::nullopt;
}

// The box around a target in screen points, or nothing if the target is gone or has no place on
// screen. pointerDown uses the sheep's box to judge a press that just missed.
std::optional<ScreenRect> Simulation::rect(HitTarget target) const {
    const float u = skyUnit();
    switch (target.kind()) {
    case Kind::cloud: {
        const Cloud* cloud = findCloud(sky_.clouds(), target.payload());
        if (!cloud) {
            return std::nullopt;
        }
        // Extents are in sky units, measured outward from the centre, and start at 0 so the box
        // always includes the centre. One puff at x -3 with radius 2 gives left 5 and right 0.
        float left = 0;
        float top = 0;
        float right = 0;
        for (const CloudPuff& puff : cloud->puffs) {
            left = std::max(left, puff.radius - puff.offset.x);
            top = std::max(top, puff.radius - puff.offset.y);
            right = std::max(right, puff.offset.x + puff.radius);
        }
        // The flat bottom lies 0.6 sky units below the centre.
        return ScreenRect{cloud->center - float2{left, top} * u, cloud->center + float2{right, 0.6f} * u};
    }
    case Kind::sheep: {
        const std::shared_ptr<Sheep> s = sheepWithID(flock_.sheep(), target.payload());
        if (!s || s->sheltered) {
            return std::nullopt;
        }
        const std::optional<SheepSpot> spot = screenSpot(*s);
        if (!spot) {
            return std::nullopt;
        }
        const float m = spot->ppm;
        const float lift = s->elevation() * m * 0.5f;
        // For a standing sheep above the minimum size the lower edge falls exactly on the feet:
        // centre and half-height both contain lift plus half a metre. A sheep in bed has its
        // centre lower, at 0.32 m.
        const float cy = spot->feet.y - (lift + (s->bed ? 0.32f : 0.5f) * m);
        const float halfHeight = std::max(m * 0.5f + lift, 10.0f);
        const float halfWidth = std::max((s->play.press * 0.24f + 0.62f) * m, 10.0f);
        return ScreenRect{{spot->feet.x - halfWidth, cy - halfHeight}, {spot->feet.x + halfWidth, cy + halfHeight}};
    }
    case Kind::bubble:
        return bubbleRect();
    case Kind::dew:
        return stage_.rect();
    case Kind::collie: {
        const std::optional<DogSpot> spot = dogSpot();
        if (!spot) {
            return std::nullopt;
        }
        const float2 head{spot->headRadius, spot->headRadius};
        // The box encloses both the body ellipse and the head circle, whichever reaches further on
        // each side.
        const float2 low{std::min(spot->center.x - spot->radii.x, spot->head.x - head.x),
                         std::min(spot->center.y - spot->radii.y, spot->head.y - head.y)};
        const float2 high{std::max(spot->center.x + spot->radii.x, spot->head.x + head.x),
                          std::max(spot->center.y + spot->radii.y, spot->head.y + head.y)};
        return ScreenRect{low, high};
    }
    case Kind::star:
    case Kind::firefly:
    case Kind::tree:
    case Kind::treeStar:
    case Kind::snowball:
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns true when the press was taken. A press during a drag is refused, though the cursor still
// follows it.
bool Simulation::pointerDown(float2 p) {
    pointer_.setCursor(p);
    if (isDragging()) {
        return false;
    }
    std::optional<HitTarget> target = hitTest(p);
    if (!target) {
        // A press that slips just off the sheep the pointer was over still reaches it.
        if (!pointer_.hovered() || pointer_.hovered()->kind() != Kind::sheep) {
            return false;
        }
        const std::optional<ScreenRect> area = rect(*pointer_.hovered());
        if (!area || !within(p, *area, pressSlack)) {
            return false;
        }
        // From here the slipped press is handled exactly like a direct hit on that sheep.
        target = pointer_.hovered();
    }

    switch (target->kind()) {
    case Kind::cloud: {
        const Cloud* cloud = findCloud(sky_.clouds(), target->payload());
        if (!cloud || cloud->puffs.empty()) {
            return false;
        }
        const float u = skyUnit();
        std::size_t picked = 0;
        float edge = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < cloud->puffs.size(); ++i) {
            const CloudPuff& puff = cloud->puffs[i];
            // Distance to the puff's edge, not its centre, and negative inside. Where puffs
            // overlap, the one the press lies deepest in wins: 30 points from the centre of a 40
            // point puff gives -10, which beats 15 from the centre of a 20 point one at -5.
            const float d = distance(p, cloud->center + puff.offset * u) - u * puff.radius;
            if (d < edge) {
                edge = d;
                picked = i;
            }
        }
        // A piece is 60% of its puff within limits: puff radius 4 gives 2.7, 5 gives 3 and 8 gives
        // 4. The pluck case in prepareShared repeats this formula and must stay equal to it.
        const float radius = clamp(cloud->puffs[picked].radius * 0.6f, 2.7f, 4.0f);
        const float seed = rng.unit();
        auto piece = std::make_shared<Blob>(p, radius, cloud->id, (p - cloud->center) / u, static_cast<int>(picked),
                                            seed);
        // The piece is both in the blob list and in the dragging slot. Release empties the slot,
        // while the list keeps the piece alive for its fall or return.
        sky_.blobs().push_back(piece);
        sky_.setDragging(piece);
        pointer_.setHovered(target);
        return true;
    }
    case Kind::sheep: {
        const std::shared_ptr<Sheep> s = sheepWithID(flock_.sheep(), target->payload());
        if (!s) {
            return false;
        }
        const HitTarget self = HitTarget::sheep(s->id);
        // Play has the first claim on a press; if it starts, neither a hold nor a hop follows.
        if (beginPlay(*s, p)) {
            pointer_.setHovered(self);
            return true;
        }
        // An unset circle.me cannot match here, because the sheep's member is required first.
        const bool own = s->member && circle.me == s->member;
        if (menu_.opensOnHold() && own) {
            flock_.setHeldSheep(s);
            menu_.restartHold();
            pointer_.setHovered(self);
            return true;
        }
        // A flock sheep, one without a member, is held whether or not the menu opens on a hold.
        if (!s->member) {
            flock_.setHeldSheep(s);
            menu_.restartHold();
            pointer_.setHovered(self);
            s->inflate = 0;
            return true;
        }
        // Hop starts slightly above zero because walkShared reads a positive hop as a hop in
        // progress.
        s->hop = 0.001f;
        s->hopVel = 1.2f;
        pointer_.setHovered(self);
        if (circle.me && circle.me != s->member) {
            // A friend's sheep does not hop: the tap goes to the friend.
            s->hop = 0;
            s->hopVel = 0;
            // Outside the demo, reports_ is offered the tap first, and the local bus takes it if
            // there is no receiver or the receiver declines. The demo plays the touch directly.
            if (!nuzzleDemo_) {
                if (!reports_ || !reports_->memberTap(*s->member)) {
                    PlayBus::local(*circle.me, *s->member);
                }
            } else {
                playTouch(*circle.me, *s->member, false);
            }
        }
        return true;
    }
    case Kind::dew:
        dewDown(p);
        pointer_.setHovered(HitTarget::dew());
        return true;
    case Kind::bubble:
        bubbleTap();
        pointer_.clearHover();
        return true;
    case Kind::collie:
        if (!dog) {
            return false;
        }
        dog->pet();
        // Others in the room are told by a pulse; prepareShared moves no sheep or cloud for this
        // kind.
        if (circle.flock) {
            circle.flock->pulse(circle::FlockRoom::Pulse::Kind::pet);
        }
        pointer_.setHovered(HitTarget::collie());
        return true;
    case Kind::star:
    case Kind::firefly:
    case Kind::tree:
    case Kind::treeStar:
    case Kind::snowball:
        return false;
    }
    return false;
}

void Simulation::pointerDragged(float2 p) {
    pointer_.setCursor(p);
    // An open dew press takes the whole drag. Otherwise the play gesture gets it, with false
    // meaning the pointer is still down.
    if (stage_.isPressed()) {
        dewDrag(p);
    } else {
        movePlay(p, false);
    }
}

// Ends one interaction per release, in the order dog, dew, play, held sheep, dragged piece. Each
// early return keeps a release from also counting for a later one. Hover is tested again last,
// since the release may have changed what lies under the pointer.
void Simulation::pointerUp(float2 p) {
    pointer_.setCursor(p);
    if (dog && dog->held) {
        dog->held = false;
        pointer_.setHovered(hitTest(p));
        return;
    }
    if (stage_.isPressed()) {
        dewUp(p);
        pointer_.setHovered(hitTest(p));
        return;
    }
    if (gestures_.isActive()) {
        movePlay(p, true);
        pointer_.setHovered(hitTest(p));
        return;
    }

    // A short press on a sheep whose hold did not open the menu.
    if (menu_.opensOnHold() && flock_.heldSheep() && flock_.heldSheep() != menu_.sheep()) {
        const std::shared_ptr<Sheep> s = flock_.heldSheep();
        if (s->bed) {
            s->bed->awake = true;
            s->zees.clear();
            flock_.setHeldSheep(nullptr);
            pointer_.setHovered(hitTest(p));
            return;
        }
        // A tap wakes a tired flock sheep. The room is told and the local mood is set at once, so
        // when reconcile later reads calm for this sheep it finds no difference and does not show
        // the change twice.
        if (!s->member && s->mood == circle::CircleMember::Mood::tired) {
            if (s->route && circle.flock) {
                circle.flock->edit(s->route->id, circle::CircleMember::Mood::calm, false);
            }
            const std::optional<circle::CircleMember::Mood> was = s->mood;
            s->mood = circle::CircleMember::Mood::calm;
            showMood(*s, circle::CircleMember::Mood::calm, was);
            flock_.setHeldSheep(nullptr);
            pointer_.setHovered(hitTest(p));
            return;
        }
        // Detail 0 addresses a sheep by route id, detail 1 by the hash of its member.
        // prepareShared compares with the same salt 7, so both places must change together.
        if (circle.flock) {
            if (s->route) {
                circle.flock->pulse(circle::FlockRoom::Pulse::Kind::hop, s->route->id, 0);
            } else if (s->member) {
                circle.flock->pulse(circle::FlockRoom::Pulse::Kind::hop, circle::MemberPath::hash(*s->member, 7), 1);
            }
        }
        s->hopVel = 1.1f;
        s->hop = 0.001f;
    }
    flock_.setHeldSheep(nullptr);

    if (sky_.dragging()) {
        const std::shared_ptr<Blob> piece = sky_.dragging();
        sky_.setDragging(nullptr);
        Cloud* cloud = sky_.cloudWithID(piece->cloud);
        if (!cloud) {
            // With its cloud gone the piece has nowhere to return to, so it is removed.
            std::erase(sky_.blobs(), piece);
        } else {
            // This must precede the landing test below, which lets just a detached piece fall.
            if (piece->phase.is<Blob::Phase::Attached>()) {
                detachIfPulled(*piece, *cloud, p);
            }
            const float u = skyUnit();
            // Screen y grows downward. With u 10, a cloud centre at y 100 and an anchor of 0.5,
            // the grab was at 105 and the release must be below 165.
            const bool pulledDown = p.y - (cloud->center.y + u * piece->anchor.y) > dropDepth * u;
            const std::optional<float3> ground =
                piece->detached && pulledDown ? landingPoint(p) : std::optional<float3>();
            if (ground) {
                piece->phase = Blob::Phase::falling(*ground, piece->pos, piece->scale, 0);
                if (circle.flock) {
                    const auto found = std::find_if(sky_.clouds().begin(), sky_.clouds().end(),
                                                    [&](const Cloud& c) { return c.id == cloud->id; });
                    // The cloud is sent as its position in the list, not its id, because receivers
                    // index their own cloud list with it.
                    const auto index = static_cast<std::uint64_t>(found - sky_.clouds().begin());
                    circle::FlockRoom::Cast cast{
                        circle::Uuid::random(),
                        {ground->x, ground->z},
                        {(piece->pos.x - size.x / 2) / size.y, piece->pos.y / size.y},
                        piece->radius,
                        piece->scale,
                    };
                    // Remembering the id lets prepareShared skip this cast when it comes back from
                    // the room; otherwise the piece would fall twice here.
                    members_.setLastCast(cast.id);
                    circle.flock->pulse(circle::FlockRoom::Pulse::Kind::cast, index, piece->sourcePuff, cast);
                }
                piece->vel = {0, 0};
            } else {
                // Not detached, not pulled low enough, or released where there is no landing
                // point: the piece goes back to its cloud.
                piece->phase = Blob::Phase::returning(piece->cloud);
            }
        }
    }
    pointer_.setHovered(hitTest(p));
}

// Desktop files go to the desktop guests, but not into a shared room, so that they do not mix into it.
void Simulation::fileLifted(float2 from) {
    if (!circle.flock) {
        desktopGuests.lifted(from);
    }
}

void Simulation::fileCarried(std::optional<float2> to) {
    if (!circle.flock) {
        desktopGuests.carried(to);
    }
}

void Simulation::fileDropped(std::optional<float2> at) {
    if (!circle.flock) {
        desktopGuests.dropped(at);
    }
}

std::vector<float2> Simulation::keptFiles() const { return desktopGuests.kept(); }

void Simulation::restoreFiles(const std::vector<float2>& points) { desktopGuests.restore(points); }

// Lets go of everything the pointer holds. prepareShared calls it before removing sheep for a
// rain, so no hold, hover or open menu is left on a sheep that is about to vanish.
void Simulation::clearInteraction() {
    menu_.close();
    flock_.setHeldSheep(nullptr);
    pointer_.clearHover();
    gestures_.drop();
    sky_.setDragging(nullptr);
    if (dog) {
        dog->held = false;
    }
    sky_.dropPieces();
}

// Gives the dog's body and head in screen points for hitTest and rect, or nothing if there is no
// dog or either part has no place on screen.
std::optional<Simulation::DogSpot> Simulation::dogSpot() const {
    if (!dog) {
        return std::nullopt;
    }
    const Collie::Skeleton bones = dog->skeleton();
    const float3 base = Terrain::point(dog->position.x, dog->position.y);
    const std::optional<ScreenPlace> body = screen(base + (bones.hip + bones.shoulder) * 0.5f);
    const std::optional<ScreenPlace> head = screen(base + bones.head);
    if (!body || !head) {
        return std::nullopt;
    }
    const float ppm = camera.widthFractionPerMetre(body->depth) * size.x;
    // Seen from the side the body is about 0.9 m long, end on about its 0.35 m width.
    const float across = 0.18f + 0.27f * std::abs(std::cos(dog->heading));
    // Minimum sizes keep a distant dog easy to hit: at 20 points per metre the head radius of 3.4
    // becomes 6. The depth is the body's, and hitTest compares it with the sheep's.
    return DogSpot{body->p, float2{std::max(across * ppm, 8.0f), std::max(0.28f * ppm, 8.0f)}, head->p,
                   std::max(0.17f * ppm, 6.0f), body->depth};
}

} // namespace fernlow::scene
