/*
 * Advances the meadow by one sub-step and turns what the desktop files did into reactions of sheep
 * and clouds. The clock moves first, then the pointer, then either the shared room or the desktop
 * guests, so news from the guests has already set modes and targets when the sheep are updated.
 * The glass visit, the dog and the snow follow the sheep. News is handled in the order it arrives,
 * and its random draws come from the scene's own generator, so reordering the branches or the
 * draws changes every later draw.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace fernlow::scene {

namespace {

// The longest sub-step the meadow takes; hosts split longer frames, and anything longer is cut to this.
constexpr float longestStep = 0.05f;
// A nuzzle's breeze through the grass lasts this long, seconds.
constexpr double contactBreezeLife = 1.55;

// Sheep that are still appearing or already popping are left out of most reactions to guests.
bool isSettled(const Sheep& sheep) { return !sheep.popping && sheep.spawn >= 1; }

} // namespace

void Simulation::step(float dt) {
    // Time beyond the limit is dropped, not carried over: a dt of 0.2 moves the clock by 0.05.
    const float d = dt > longestStep ? longestStep : dt;
    time += d;
    trackPointer(d);
    // In a shared room the desktop files are neither stepped nor heard.
    if (circle.flock) {
        // A shared room takes its state from the flock record, so local files must not push its
        // sheep about.
        prepareShared(*circle.flock);
    } else {
        desktopGuests.step(d);
        hearGuests(desktopGuests.takeNews());
    }
    // The flag is set only when the sky holds one offset for each cloud; with a mismatch the
    // clouds are updated as they are outside a room.
    updateClouds(d, circle.flock && sky_.skyOffsets().size() == sky_.clouds().size());
    updateBlobs(d);
    sky_.updateVapors(skyUnit(), d);
    updateMembers(d);
    advancePlay(d);
    if (!nuzzleDemo_ && !circle.members.empty()) {
        updateTouches(d);
    }
    if (contactBreeze_ && time - contactBreeze_->start > contactBreezeLife) {
        contactBreeze_.reset();
    }
    updateSheep(d);
    advanceVisit();
    if (circle.flock) {
        // Stored only after the sheep and the visit have run, so the recorded time does not move
        // on to this step before they are done.
        members_.setLastSharedTime(members_.sharedTime());
    }
    // A step of zero length leaves the dog untouched. In a shared room it is driven by the shared
    // clock and the flock's seed, with no part for the local pointer.
    if (dog && d > 0) {
        if (circle.flock) {
            dog->sharedStep(d, members_.sharedTime(), circle.flock->seed());
        } else {
            // A pointer resting on the dog counts as hovering for only 1.3 seconds after its last
            // move.
            const bool hover = pointer_.hovered() == HitTarget::collie() && time - pointer_.movedAt() < 1.3;
            dog->step(d, dogMeadow(), hover);
        }
    }
    advanceSnow(d);
}

// Turns the cursor from pixels into a fraction of the view and casts it onto the ground. The
// pointer's follow runs once on either path, with no point when there is no cursor or no ground
// under it.
void Simulation::trackPointer(float dt) {
    std::optional<float3> ground;
    if (pointer_.cursor()) {
        ground = camera.groundPoint(*pointer_.cursor() / size);
    }
    if (ground) {
        pointer_.follow(float2{ground->x, ground->z}, dt);
        sweepSnow(*pointer_.cursor(), *ground, dt);
    } else {
        // Over the sky, or away: the next ground point starts a new sweep, not a jump.
        if (snowfall_) {
            snowfall_->endStroke();
        }
        pointer_.follow(std::nullopt, dt);
    }
}

// Answers each piece of news by changing modes, timers and targets; the sheep are moved later in
// the same step. Callers of startle draw the timer first and pass it in.
void Simulation::hearGuests(const std::vector<Guests::News>& news) {
    const float sky = skyUnit();
    auto startle = [this](Sheep& s, float timer, float look) {
        s.mode = Sheep::Mode::alert;
        s.timer = timer;
        s.look = look;
        s.noticed = time;
    };

    for (const Guests::News& item : news) {
        if (const auto* landed = std::get_if<Guests::Landed>(&item)) {
            const Guests::Mark& mark = landed->mark;
            if (snowfall_) {
                snowfall_->spray(mark.point, 4 * sky, 18, false);
            }
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (!isSettled(*s)) {
                    continue;
                }
                // Being covered comes before being startled, and applies in whatever mode the
                // sheep is. If the spot aside cannot be stood on, the sheep keeps its mode and
                // target.
                if (desktopGuests.blocks(s->pos)) {
                    // The file now covers the sheep: it steps aside where it can.
                    const float2 aside = s->pos + 1.2f * desktopGuests.shove(s->pos);
                    if (isStandable(aside, s->pos)) {
                        s->target = aside;
                        s->mode = Sheep::Mode::stepping;
                        // The errand belonged to the target just replaced, so it must go with it.
                        s->errand.reset();
                    }
                } else if (s->mode == Sheep::Mode::grazing && distance(s->pos, mark.foot) < 9) {
                    const float timer = 1.5f + 1.5f * rng.unit();
                    // The look runs from -1 to 1 and is full from 3 metres sideways: a file 1.5
                    // metres to the right gives 0.5.
                    startle(*s, timer, clamp((mark.foot.x - s->pos.x) / 3.0f, -1, 1));
                }
            }
        } else if (const auto* curious = std::get_if<Guests::Curious>(&item)) {
            const Guests::Mark& mark = curious->mark;
            if (!desktopGuests.mark(mark.id)) {
                continue; // the file has gone
            }
            std::vector<std::pair<float, std::shared_ptr<Sheep>>> candidates;
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                const bool looking = s->mode == Sheep::Mode::grazing || s->mode == Sheep::Mode::alert;
                const float d = distance(s->pos, mark.foot);
                // A sheep already on an errand is passed over, so a second file does not call it
                // away from the first.
                if (isSettled(*s) && !s->errand && looking && d < 18) {
                    candidates.emplace_back(d, s);
                }
            }
            // Only distances are compared, because the pairs' own ordering would break ties by
            // pointer. The stable sort keeps equally distant sheep in flock order.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            const std::size_t sent = rng.unit() < 0.45f ? 2 : 1;
            // At most one sheep goes to each side of a file.
            bool taken[2] = {false, false};
            for (std::size_t i = 0; i < std::min(sent, candidates.size()); ++i) {
                Sheep& s = *candidates[i].second;
                // The side tried first depends on where the sheep stands: with the file at x 5 and
                // the sheep at x 2 it is -1, then 1. A sheep that finds neither side open stays as
                // it was, and no further candidate replaces it.
                const std::array<float, 2> sides = mark.foot.x > s.pos.x ? std::array<float, 2>{-1, 1}
                                                                          : std::array<float, 2>{1, -1};
                for (float side : sides) {
                    bool& sideTaken = taken[side < 0 ? 0 : 1];
                    if (sideTaken) {
                        continue;
                    }
                    const std::optional<float2> spot = desktopGuests.beside(mark, side);
                    if (!spot || !isStandable(*spot, s.pos)) {
                        continue;
                    }
                    // Marked only once the spot is accepted, so a side this sheep could not use
                    // stays open to the next one.
                    sideTaken = true;
                    s.target = *spot;
                    s.mode = Sheep::Mode::walking;
                    s.errand = mark.id;
                    break;
                }
            }
        } else if (const auto* lifted = std::get_if<Guests::Lifted>(&item)) {
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (s->mode == Sheep::Mode::grazing && distance(s->pos, lifted->ground) < 6) {
                    const float timer = 1.2f + 1.2f * rng.unit();
                    startle(*s, timer, clamp((lifted->ground.x - s->pos.x) / 3.0f, -1, 1));
                }
            }
        } else if (const auto* gust = std::get_if<Guests::Gust>(&item)) {
            const float reach = 34 * sky;
            for (Cloud& cloud : sky_.clouds()) {
                // Clouds are measured by horizontal distance alone, however high they hang. The
                // push fades linearly: with sky at 1 the reach is 34, so a cloud 17 away gets half
                // the gust's power.
                const float off = std::fabs(cloud.center.x - gust->at.x);
                if (off >= reach) {
                    continue;
                }
                const float w = gust->power * (1 - off / reach);
                cloud.blown += gust->heading.x * w * 9;
                for (CloudPuff& puff : cloud.puffs) {
                    // Each puff gets its own kick, between -3.5 and 3.5 times the faded power, so
                    // the cloud ruffles instead of moving as one.
                    puff.vel += w * (-3.5f + 7 * rng.unit());
                }
            }
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (!isSettled(*s)) {
                    continue;
                }
                const std::optional<ScreenPlace> place = screen(Terrain::point(s->pos.x, s->pos.y));
                // The gust is in screen coordinates, so the sheep is projected before measuring;
                // one that does not project is skipped.
                if (!place || distance(place->p, gust->at) >= 26 * sky) {
                    continue;
                }
                const float side = rng.unit() < 0.5f ? -1.0f : 1.0f;
                s->squashVel += gust->power * side * rng.range(1.6f, 2.6f);
                // Every sheep in reach wobbles, but only a grazing one looks up, so walks and
                // errands go on.
                if (s->mode == Sheep::Mode::grazing) {
                    s->mode = Sheep::Mode::alert;
                    s->timer = 1 + rng.unit();
                    s->look = clamp(gust->heading.x * 1.5f, -1, 1);
                }
            }
        } else if (const auto* dropped = std::get_if<Guests::Sky>(&item)) {
            const std::optional<HitTarget> target = hitTest(dropped->at);
            if (!target || target->kind() != HitTarget::Kind::cloud) {
                continue;
            }
            // The hit target carries the cloud's id, and the lookup may find no cloud, in which
            // case nothing is stirred.
            if (Cloud* cloud = sky_.cloudWithID(target->payload())) {
                for (CloudPuff& puff : cloud->puffs) {
                    puff.vel += 8 * rng.unit() - 4;
                }
            }
        }
    }
}

} // namespace fernlow::scene
