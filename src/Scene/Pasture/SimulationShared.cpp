/*
 * Keeps the pasture in step with a room that several members share. prepareShared takes over the
 * shared time, brings the flock up to date through reconcile, and then replays the pulses that
 * have not been handled yet. sharedMemberPose derives a member's place from the shared clock, and
 * walkShared moves a sheep smoothly towards such a pose. The revisions, arrivals and pulse numbers
 * last seen are kept in members_, so a change is acted on once; the shared time must be set before
 * poses or pulses are worked out.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;
using Presence = circle::CircleMember::Presence;
using Pulse = circle::FlockRoom::Pulse;

constexpr float pi = std::numbers::pi_v<float>;
// The sky of a shared room: this many clouds along a loop of the lane.
constexpr int sharedClouds = 16;
// Pulses further than this from the shared time, seconds, are stale (or from a clock gone wrong) and not replayed.
constexpr double pulseWindow = 2;
// A shared clock that moved further than this in a step jumped; the shared sheep are put on their poses at once.
constexpr double sharedJump = 0.7;
// Pieces of other members' casts falling at once; a room flooding casts gets no more than these on screen.
constexpr std::size_t mirroredPiecesKept = 16;

// Keys from firstPlacedKey upward belong to sheep that members placed; lower ones belong to the
// flock's own routes.
bool isPlacedKey(std::uint64_t key) { return key >= circle::FlockState::firstPlacedKey; }

// A placed point a member could have placed: finite and within the room's bounds on the ground.
bool isRoomPoint(float2 p) { return std::fabs(p.x) <= 160 && p.y >= -70 && p.y <= -6; }

// Turns `from` towards `to` by the shorter way, by at most `step` radians.
float turnToward(float from, float to, float step) {
    // fmod leaves a value between minus and plus one full turn, so a single fold is enough. From
    // 3.0 to -3.0 the difference of -6.0 becomes about 0.28, and a step of 0.1 gives 3.1. The
    // result itself is not wrapped back.
    float d = std::fmod(to - from, 2 * pi);
    if (d > pi) {
        d -= 2 * pi;
    } else if (d < -pi) {
        d += 2 * pi;
    }
    return from + clamp(d, -step, step);
}

} // namespace

void Simulation::prepareShared(circle::FlockRoom& room) {
    members_.setSharedTime(circleNow());
    const double sharedTime = members_.sharedTime();
    if (room.sleepRevision() != members_.seenSleep()) {
        // A new sleep revision opens a wait of up to 1.5 seconds on the local clock, used for the
        // waiting flag further down.
        members_.setSeenSleep(room.sleepRevision());
        members_.setLandAfter(time + 1.5);
    }
    const std::uint64_t generation = room.state().generation;
    // Stale means no flock has been laid out yet, or the one laid out is from another generation.
    const bool stale = !members_.flockGeneration() || *members_.flockGeneration() != generation;
    const bool arrived = room.arrivals() != members_.arrivalsSeen();

    if (!stale && !arrived) {
        // Without a rain, a changed revision alters the flock in place, and an unchanged one costs
        // nothing.
        if (members_.rosterRevision() != room.revision()) {
            reconcile(room, false);
        }
    } else {
        // A rain: every flock sheep and every member's sheep drops in again.
        clearInteraction();
        // Members' sheep are kept, as they are dropped in again below, unless they are already
        // popping. Holds were released just before, so none refers to a removed sheep.
        flock_.removeIf([](const std::shared_ptr<Sheep>& s) { return !s->member || s->popping; });
        if (stale) {
            // Routes have to be laid out before reconcile, which reads them back. A new arrival
            // within the same generation keeps the routes and the sky it already has.
            members_.layOut(generation, FlockPath::build(room, camera.aspect));
            // The sky follows the generation alone, and the scene's own sequence goes on where it was.
            SplitMix64 layout(generation ^ room.seed());
            // Generation and room seed fix the random sequence, so rooms that share them draw the
            // same one. Pluck and cast pulses name clouds by list position and depend on that.
            sky_.layOutShared({layout, flock_.ids(), size, theme.kind}, sharedClouds);
        }
        members_.setArrivalsSeen(room.arrivals());
        reconcile(room, true);
        for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
            if (s->member) {
                // Play is broken off first, so that a touch in progress does not carry on through
                // the drop.
                s->play.interrupt();
                s->play.stayUntil = 0;
                scheduleDrop(*s, 0.25);
            }
        }
        // Everything queued before the rain counts as handled, so the loop below replays none of
        // it.
        members_.setLastPulse(room.serial());
    }

    // The flock is awaited while nobody has arrived or a wake is pending, but no longer than
    // landAfter: a sleep revision seen at time 10 ends the wait at 11.5. hitTest finds nothing
    // meanwhile.
    members_.setWaitingForFlock((room.arrivals() == 0 || room.awaitingWake()) && time < members_.landAfter());

    const std::int64_t lastPulse = members_.lastPulse();
    if (lastPulse == room.serial()) {
        return;
    }
    for (const circle::FlockRoom::QueuedPulse& queued : room.pulses()) {
        const Pulse& pulse = queued.pulse;
        // The window is written as a negated comparison so that a time that is not a number is
        // dropped too. At shared time 100, pulses from 98 to 102 pass. Another generation's pulses
        // are skipped because their keys refer to another layout.
        if (queued.number <= lastPulse || !(std::fabs(queued.time - sharedTime) <= pulseWindow) ||
            pulse.generation != generation) {
            continue;
        }
        switch (pulse.kind) {
        case Pulse::Kind::hop:
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (s->popping) {
                    continue;
                }
                // With detail 1 the key is a member's hash, otherwise a route id, as pointerUp
                // sends them.
                const bool addressed = pulse.detail == 1
                                           ? s->member && circle::MemberPath::hash(*s->member, 7) == pulse.key
                                           : s->route && s->route->id == pulse.key;
                if (addressed) {
                    s->hop = 0.001f;
                    s->hopVel = 1.1f;
                }
            }
            break;
        case Pulse::Kind::pluck: {
            // Key and detail come from another member and serve as indices here, so both are
            // checked against the actual sizes before use.
            if (pulse.key >= sky_.clouds().size()) {
                break;
            }
            Cloud& cloud = sky_.clouds()[pulse.key];
            if (pulse.detail < 0 || static_cast<std::uint64_t>(pulse.detail) >= cloud.puffs.size()) {
                break;
            }
            CloudPuff& torn = cloud.puffs[static_cast<std::size_t>(pulse.detail)];
            const float r = torn.radius;
            const float f = clamp(0.6f * r, 2.7f, 4.0f);
            // The puff loses area in proportion to the piece torn out. Radius 5 gives a piece of 3
            // and a target of sqrt(25 - 7.2), about 4.2. For a small puff the difference would be
            // negative; the inner limit keeps the root valid and the outer one leaves 1.6.
            torn.target = std::max(std::sqrt(std::max(r * r - 0.8f * f * f, 0.0f)), 1.6f);
            // The cloud shudders as a piece is torn out.
            for (std::size_t j = 0; j < cloud.puffs.size(); ++j) {
                // Seed and index give each puff its own push between -3 and 3 without drawing from
                // the scene's random sequence.
                cloud.puffs[j].vel += 3 * std::sin(cloud.seed + static_cast<float>(j));
            }
            break;
        }
        case Pulse::Kind::cast: {
            if (!pulse.cast || pulse.cast->id == members_.lastCast() || !pulse.cast->valid() || pulse.key >= sky_.clouds().size()) {
                break;
            }
            const std::size_t mirrored = static_cast<std::size_t>(
                std::ranges::count_if(sky_.blobs(), [](const std::shared_ptr<Blob>& b) { return b->mirrored; }));
            // At the limit the newcomer is dropped and the pieces already falling go on. This
            // member's own pieces are not counted.
            if (mirrored >= mirroredPiecesKept) {
                break;
            }
            const circle::FlockRoom::Cast& cast = *pulse.cast;
            const float3 ground = Terrain::point(cast.point.x, cast.point.y);
            const std::optional<ScreenPlace> place = screen(ground);
            // A cast that would land beyond this screen's width is not shown at all.
            if (!place || place->p.x < 0 || place->p.x > size.x) {
                break;
            }
            const Cloud& cloud = sky_.clouds()[pulse.key];
            // Reverses the conversion in pointerUp: x is measured from the middle and both axes
            // are in screen heights. An origin of (0.25, 0.25) on a 1000 by 500 screen becomes
            // (625, 125).
            const float2 from{0.5f * size.x + cast.origin.x * size.y, cast.origin.y * size.y};
            auto piece = std::make_shared<Blob>();
            piece->pos = from;
            piece->vel = {0, 0};
            piece->radius = cast.radius;
            piece->phase = Blob::Phase::falling(ground, from, cast.scale, 0);
            piece->cloud = cloud.id;
            piece->anchor = {0, 0};
            piece->sourcePuff = 0;
            // No pointer here holds the piece, so it begins already detached and falling. The
            // mirrored flag is what the limit above counts.
            piece->detached = true;
            piece->mirrored = true;
            piece->neck = 0;
            piece->seed = cloud.seed;
            piece->alpha = 1;
            piece->scale = cast.scale;
            sky_.blobs().push_back(piece);
            break;
        }
        case Pulse::Kind::pet:   // only the dog hears it
        case Pulse::Kind::check: // the link's own business
            break;
        }
    }
    // Skipped pulses are marked as seen as well, so a stale one is not looked at again.
    members_.setLastPulse(room.serial());
}

// Matches the flock to the room: sheep whose key no longer lives rise away, existing ones take
// over a changed mood, and missing ones are made. With rain the new sheep drop from the sky,
// otherwise they appear at their home.
void Simulation::reconcile(circle::FlockRoom& room, bool rain) {
    const circle::FlockState& state = room.state();
    std::vector<FlockPath> paths = members_.routes();

    // Sheep members placed, in key order, those on this screen's width only. A room state holds only so many; a
    // state that claims more keeps its newest, and a point outside the room or on a natural key is no placement.
    std::vector<FlockPath> placed;
    for (const auto& [key, entry] : state.changes) {
        if (!entry.point || entry.gone || !isPlacedKey(key) || !isRoomPoint(*entry.point)) {
            continue;
        }
        const std::optional<ScreenPlace> place = screen(Terrain::point(entry.point->x, entry.point->y));
        if (!place || place->p.x < 0 || place->p.x > size.x) {
            continue;
        }
        placed.push_back(FlockPath::birth(key, *entry.point, room));
    }
    if (placed.size() > circle::FlockState::maxPlaced) {
        // Keys run in ascending order, so erasing from the front keeps the highest. With three too
        // many, the first three go. The limit is applied after the screen test, so off-screen
        // sheep use up no places.
        placed.erase(placed.begin(), placed.end() - static_cast<std::ptrdiff_t>(circle::FlockState::maxPlaced));
    }
    paths.insert(paths.end(), placed.begin(), placed.end());

    auto entryOf = [&state](std::uint64_t key) -> const circle::FlockState::Entry* {
        const auto found = state.changes.find(key);
        return found == state.changes.end() ? nullptr : &found->second;
    };
    // A key lives if it has a path and is not marked gone. Having no entry is fine, since an
    // untouched sheep of the flock has no change recorded.
    auto isLiving = [&](std::uint64_t key) {
        const auto* entry = entryOf(key);
        if (entry && entry->gone) {
            return false;
        }
        return std::any_of(paths.begin(), paths.end(), [key](const FlockPath& p) { return p.id == key; });
    };

    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        // Sheep without a route, such as members' own, are not governed by this list.
        if (!s->route || isLiving(s->route->id)) {
            continue;
        }
        // Sent away: let go by the pointer, and up into the sky.
        if (flock_.heldSheep() == s) {
            flock_.setHeldSheep(nullptr);
        }
        if (menu_.sheep() == s) {
            menu_.close();
        }
        if (pointer_.hovered() == HitTarget::sheep(s->id)) {
            pointer_.clearHover();
        }
        // A drop still pending is cancelled, or the sheep would be due to fall in while it rises.
        // It stays in the flock for now; popping already excludes it from hits and hop pulses.
        s->dropAt.reset();
        s->popping = true;
        s->ascending = true;
    }

    const bool firstSnow = theme.isFirstSnow();
    for (const FlockPath& path : paths) {
        const auto* entry = entryOf(path.id);
        if (entry && entry->gone) {
            continue;
        }
        const std::optional<Mood> mood = entry ? entry->mood : std::nullopt;
        const auto existing = std::ranges::find_if(flock_.sheep(), [&](const std::shared_ptr<Sheep>& s) {
            return s->route && s->route->id == path.id;
        });
        if (existing != flock_.sheep().end()) {
            Sheep& s = **existing;
            // An entry without a mood leaves the sheep's mood alone. The old mood is copied before
            // it is overwritten because showMood needs both.
            if (mood && mood != s.mood) {
                const std::optional<Mood> was = s.mood;
                s.mood = mood;
                showMood(s, *mood, was);
            }
            continue;
        }

        const FlockPath::Pose pose = path.pose(members_.sharedTime(), mood);
        // In a rain the sheep lands where its route has it at the shared time; otherwise it starts
        // from home. The heading comes from the shared pose either way.
        auto s = flock_.make(rain ? pose.position : path.home, std::atan2(pose.direction.y, pose.direction.x),
                             path.variation, 4, time, path.lamb);
        // The first skip is taken from the route's variation instead of a random draw, so it is
        // the same wherever the route is. At 0.5 a lamb gets 0.705 and a grown sheep 4.0.
        s->skip.remaining = path.lamb ? 0.38f + 0.65f * path.variation : 1.2f + 5.6f * path.variation;
        s->route = path;
        s->mood = mood;
        // Wool and sleep are set directly so that a new sheep arrives in its mood rather than
        // changing into it on screen. No mood means white wool.
        s->wool = mood ? circle::wool(*mood) : float3{1, 1, 1};
        s->asleep = mood == Mood::tired ? 1 : 0;
        s->dusting = firstSnow ? 0.25f + 0.65f * path.variation : 0;
        if (rain) {
            scheduleDrop(*s, 0.24);
        } else {
            // It appears in place with a bounce.
            s->spawn = 0;
            s->squash = 0.62f;
            s->squashVel = 2.5f;
            if (firstSnow && snowfall_) {
                if (const std::optional<SheepSpot> spot = screenSpot(*s)) {
                    snowfall_->spray(spot->feet, spot->ppm, 22, false);
                }
            }
        }
        flock_.add(s);
    }
    // Noted last, this is the revision prepareShared compares with to decide whether to come here
    // again.
    members_.setRosterRevision(room.revision());
}

// The pose follows from the member, the record and the shared clock, not from where the sheep
// stands now. walkShared closes the gap between the two.
Simulation::SharedPose Simulation::sharedMemberPose(const std::string& member, const circle::CircleMember& record) {
    const double sharedTime = members_.sharedTime();
    const Presence presence = record.presenceAt(sharedTime);
    const std::int64_t index = circle::MemberPath::index(member, presence, sharedTime);
    const float2 goal = memberSpot(member, presence, index);

    const double period = presence == Presence::away ? 55 : 34;
    SplitMix64 phase(circle::MemberPath::hash(member, 7));
    const double u = phase.unit();
    // The member's hash shifts its period, so that members do not all set off together. With a
    // period of 55 and u 0.5, shared time 100 lies 17.5 seconds into the period.
    const double into = std::fmod(sharedTime + period * u, period);

    float2 previous = goal;
    // A sleeper has no earlier spot to walk from, so the leg is zero and it stays on its goal.
    if (presence != Presence::asleep) {
        previous = members_.priorSpot(member, presence, index);
    }
    const float2 leg = goal - previous;
    // A walk at 0.45 m/s from the start of each period, then standing facing the seat's own way.
    const float q = static_cast<float>(into * 0.45) / std::max(length(leg), 0.001f);
    // q is the share of the leg already walked: 10 seconds into a 9 m leg it is 0.5, and the walk
    // ends after 20. The lower limit on the length avoids dividing by zero when both spots
    // coincide.
    if (q < 1) {
        return {previous + leg * q, leg, true};
    }
    const float facing = member == "iris" ? 2.5615926f : member == "daisy" ? 0.58f : 1.4f;
    return {goal, {std::cos(facing), std::sin(facing)}, false};
}

// Brings the sheep to a shared pose without visible jumps, and sets its gait, grazing and gaze to
// match. It needs lastSharedTime to still hold the previous step's time.
void Simulation::walkShared(Sheep& s, float2 position, float2 direction, bool walking, float dt) {
    const float2 gap = position - s.pos;
    const float l = length(gap);
    const std::optional<double>& last = members_.lastSharedTime();
    const bool placed = !last || std::fabs(*last - members_.sharedTime()) > sharedJump;
    bool moving = false;
    float moved = 0;
    float2 facing = direction;
    if (placed) {
        s.pos = position;
    } else {
        // Catches up at no more than 2.4 m/s and cannot overshoot, since the step is limited to
        // the gap. A gap of 1 m and a dt of 0.016 give 0.038 m.
        moved = std::min(2.4f * dt, l);
        if (l > 0) {
            s.pos += gap * (moved / l);
        }
        // Within 0.12 m the sheep counts as on its pose and takes the pose's facing; the direction
        // of so small a gap would make it twitch.
        moving = l > 0.12f;
        if (moving) {
            facing = gap;
        }
    }
    // A direction of almost no length has no usable angle, so the heading is left as it is.
    if (dot(facing, facing) > 1e-5f) {
        s.heading = turnToward(s.heading, std::atan2(facing.y, facing.x), 4 * dt);
    }
    const bool walks = moving || walking;
    s.mode = walks ? Sheep::Mode::walking : Sheep::Mode::grazing;
    s.target.reset();
    if (walks && !placed) {
        // The legs advance with the ground actually covered, which keeps the feet from sliding. A
        // lamb's shorter stride makes them turn faster over the same distance.
        const float stride = s.skip.lamb ? 0.62f + 0.055f * s.seed : 1.0f;
        s.walkPhase += moved * Sheep::walkRadiansPerMetre / (s.framingScale * stride);
        if (s.route) {
            s.skip.walk(moved, length(direction));
        }
    }
    // Eases towards 1 when walking and 0 when standing. The share per step is capped at 1, so a
    // long step lands on the goal instead of passing it: dt 0.016 covers 12.8%, dt 0.2 all of it.
    s.walkAmp += std::min(8 * dt, 1.0f) * ((walks ? 1.0f : 0.0f) - s.walkAmp);
    const bool hoveredHere = pointer_.hovered() == HitTarget::sheep(s.id);
    // The head comes up when the sheep is hovered or hopping, stays mostly up on the walk, and
    // goes fully down when it stands.
    const float grazeGoal = (hoveredHere || s.hop > 0) ? 0.0f : walks ? 0.15f : 1.0f;
    s.graze += std::min(4 * dt, 1.0f) * (grazeGoal - s.graze);
    // A hovered sheep looks towards the cursor's place on the ground. 0.75 m to the left gives
    // -0.5, and 1.5 m or more gives the full turn.
    const float lookGoal = hoveredHere ? clamp((pointer_.cursorGround().x - s.pos.x) / 1.5f, -1, 1) : 0.0f;
    s.look += std::min(4 * dt, 1.0f) * (lookGoal - s.look);
}

} // namespace fernlow::scene
