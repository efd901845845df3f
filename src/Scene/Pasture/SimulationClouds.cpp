/*
 * Moves clouds and the pieces pulled off them, and turns a fallen piece into a sheep. updateBlobs
 * steps each piece by its phase: an attached piece that detachIfPulled tears loose becomes
 * carried, a falling one ends in land and then dissolves, and a returning one merges into its
 * cloud. With circle.flock set, tearing and landing go through the shared room instead of changing
 * clouds and sheep directly. Blob positions are in screen pixels, while radii and puff offsets are
 * in sky units that skyUnit() converts.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// A piece that tears off reaches this far, in radii plus a margin, from where it was grabbed.
constexpr float tearRadii = 2.4f;
constexpr float tearMargin = 3.5f;

// The critically damped spring that carries a piece towards an aim point.
void spring(Blob& piece, float2 aim, float omega, float dt) {
    const float2 x = piece.pos - aim;
    const float2 v = piece.vel;
    const float2 j = (v + omega * x) * dt;
    const float decay = std::exp(-omega * dt);
    piece.pos = aim + (x + j) * decay;
    piece.vel = (v - omega * j) * decay;
}

// A neck of 1 shrinks to 0 in 0.22 seconds and stays there.
void neckDecay(Blob& piece, float dt) { piece.neck = std::max(piece.neck - dt / 0.22f, 0.0f); }

} // namespace

// Built anew on each call, so a changed size or theme reaches the next cloud that is made.
PastureSky::Draw Simulation::draws() { return {rng, flock_.ids(), size, theme.kind}; }

Cloud Simulation::makeCloud(float x, float scale) { return sky_.makeCloud(draws(), x, scale); }

void Simulation::restyleClouds(int count) { sky_.restyleClouds(draws(), count); }

void Simulation::dropSheep() {
    // The scene's references to particular sheep point into the list, so they go with it.
    flock_.clear();
    menu_.close();
}

void Simulation::updateClouds(float dt, bool sharedSky) {
    sky_.updateClouds({draws(), members_.sharedTime(), sharedSky, pointer_.hovered(), sky_.dragging() != nullptr}, dt);
}

// Runs in two passes. The first only marks pieces in removed, whose indexes match sky_.blobs(), so
// nothing called from that loop may add or erase pieces. The second drops the marked ones.
void Simulation::updateBlobs(float dt) {
    const float sky = skyUnit();
    // Capped at 1 so that a long frame lands on the goal scale instead of passing it.
    const float a9 = std::min(9 * dt, 1.0f);
    std::vector<bool> removed(sky_.blobs().size(), false);
    for (std::size_t i = 0; i < sky_.blobs().size(); ++i) {
        const std::shared_ptr<Blob> held = sky_.blobs()[i];
        Blob& piece = *held;
        if (piece.phase.is<Blob::Phase::Attached>()) {
            Cloud* cloud = sky_.cloudWithID(piece.cloud);
            if (!cloud) {
                removed[i] = true;
                continue;
            }
            // Without a cursor the piece aims at its own position, so it just coasts to rest.
            spring(piece, pointer_.cursor().value_or(piece.pos), 22, dt);
            // The farther the piece is stretched, the larger it is drawn.
            const float2 grab = cloud->center + piece.anchor * sky;
            // Starts at 0.45 with no stretch and reaches full size at 1.6 radii from the grab
            // point, as 0.55 + 0.45 = 1.
            piece.scale = std::min(distance(piece.pos, grab) * 0.55f / (1.6f * piece.radius * sky) + 0.45f, 1.0f);
            // Tests the piece's own position, which lags behind the cursor, so a quick flick tears
            // it only once the spring has caught up.
            detachIfPulled(piece, *cloud, piece.pos);
        } else if (piece.phase.is<Blob::Phase::Carried>()) {
            neckDecay(piece, dt);
            float2 aim = pointer_.cursor().value_or(piece.pos);
            aim.y -= 0.25f * piece.radius * sky;
            spring(piece, aim, 10, dt);
            // Small high in the sky, full size in the lower third of the screen.
            const float q = clamp((piece.pos.y / size.y - 0.26f) / 0.42f, 0, 1);
            // Eases towards a goal that is 0.52 at 26% of the screen height or higher and 1 from
            // 68% down.
            piece.scale += a9 * (0.52f + 0.48f * smoothstep(q) - piece.scale);
        } else if (const auto* falling = piece.phase.as<Blob::Phase::Falling>()) {
            // Copied because piece.phase, which the pointer looks into, is replaced further down.
            const Blob::Phase::Falling fall = *falling;
            neckDecay(piece, dt);
            // Projected again each frame, so the fall still ends on the same ground point if the
            // camera moves.
            const std::optional<Camera::Projection> projection = camera.project(fall.ground);
            if (!projection) {
                removed[i] = true;
                continue;
            }
            const float ppm = camera.widthFractionPerMetre(projection->depth) * size.x;
            float2 spot;
            float sizeGoal = 0;
            if (eve) {
                const ChristmasEve::Bed bed = eve->berth(flock_.sheep());
                spot = {bed.feet.x * size.x, bed.feet.y * size.y - 0.32f * bed.scale * size.y};
                sizeGoal = bed.scale * size.y;
            } else {
                // Half a metre above the ground.
                spot = {projection->uv.x * size.x, projection->uv.y * size.y - 0.5f * ppm};
                sizeGoal = ppm;
            }
            // A fall from higher up takes longer, and first lifts in an arc.
            const float height = std::max((spot.y - fall.from.y) / size.y, 0.0f);
            // A drop of a quarter of the screen height takes 0.92 * 0.5 + 0.36 = 0.82 seconds, and
            // one with no drop at all 0.36.
            const float t = std::min(fall.t + dt / (0.92f * std::sqrt(height) + 0.36f), 1.0f);
            const float arc = std::sin(pi * t);
            // Squaring t makes the piece speed up: halfway through the time it has covered a
            // quarter of the way. The arc is zero at both ends, so it still finishes on the spot.
            piece.pos = fall.from + (spot - fall.from) * (t * t);
            piece.pos.y -= (4.5f * height + 3) * sky * arc;
            const float s0 = fall.scale;
            // By t = 0.9 the blend is complete, and radius * scale * sky comes to 0.4 of sizeGoal,
            // whatever the piece's radius. The 0.22 swell fades out with the arc.
            piece.scale = 0.22f * arc + s0 +
                          smoothstep(clamp(t / 0.9f, 0, 1)) * (0.4f * sizeGoal / sky / piece.radius - s0);
            if (t < 1) {
                piece.phase = Blob::Phase::falling(fall.ground, fall.from, fall.scale, t);
            } else {
                // Runs once per fall, because the phase leaves Falling right after it.
                land(piece, fall.ground);
                piece.phase = Blob::Phase::dissolving(0);
            }
        } else if (const auto* returning = piece.phase.as<Blob::Phase::Returning>()) {
            neckDecay(piece, dt);
            Cloud* cloud = sky_.cloudWithID(returning->cloud);
            if (!cloud) {
                removed[i] = true;
                continue;
            }
            const Cloud::Extent extent = cloud->extent();
            // Aims at the nearest point across the middle 60% of the cloud, so the piece does not
            // have to travel to the centre.
            const float r = clamp((piece.pos.x - cloud->center.x) / sky, -0.6f * extent.left, 0.6f * extent.right);
            const float2 aim{cloud->center.x + r * sky, cloud->center.y - 0.7f * piece.radius * sky};
            spring(piece, aim, 4.2f, dt);
            if (distance(piece.pos, aim) < 1.2f * sky) {
                // A piece that tore off gives its material back; in a shared room the room's pulses shape the cloud.
                if (piece.detached && !circle.flock) {
                    const float R = piece.radius;
                    float2 p = (piece.pos - cloud->center) / sky;
                    // Screen y grows downwards, so this keeps the returned material at least 0.55
                    // radii above the cloud's centre.
                    p.y = std::min(p.y, -0.55f * R);
                    // A cloud with more than ten puffs swells an existing one instead of growing
                    // the list.
                    if (cloud->puffs.size() > 10) {
                        CloudPuff* nearest = &cloud->puffs.front();
                        float best = distance(nearest->offset, p);
                        for (CloudPuff& puff : cloud->puffs) {
                            const float d = distance(puff.offset, p);
                            if (d < best) {
                                best = d;
                                nearest = &puff;
                            }
                        }
                        // Adds areas rather than radii: a piece of radius 2 takes a target of 3 to
                        // sqrt(2.4 + 9), about 3.4.
                        nearest->target = std::sqrt(0.6f * (R * R) + nearest->target * nearest->target);
                        nearest->rest = std::max(nearest->rest, nearest->target);
                        nearest->vel += 3;
                    } else {
                        cloud->puffs.push_back({p, 0.45f * R, R, R, 3, rng.range(-1, 1)});
                    }
                    for (CloudPuff& puff : cloud->puffs) {
                        puff.vel += rng.range(-2, 2);
                    }
                }
                removed[i] = true;
            }
        } else if (const auto* dissolving = piece.phase.as<Blob::Phase::Dissolving>()) {
            const float t = dissolving->t + dt / 0.24f;
            // Fades from opaque to clear over 0.24 seconds.
            piece.alpha = 1 - smoothstep(clamp(t, 0, 1));
            if (t < 1) {
                piece.phase = Blob::Phase::dissolving(t);
            } else {
                removed[i] = true;
            }
        }
    }

    std::vector<std::shared_ptr<Blob>> kept;
    kept.reserve(sky_.blobs().size());
    // Keeps the order of the surviving pieces.
    for (std::size_t i = 0; i < sky_.blobs().size(); ++i) {
        if (!removed[i]) {
            kept.push_back(sky_.blobs()[i]);
        } else if (sky_.dragging() == sky_.blobs()[i]) {
            // The held piece is always one of the scene's pieces.
            sky_.setDragging(nullptr);
        }
    }
    sky_.blobs() = std::move(kept);
}

// Leaves the piece attached until at is beyond the tearing distance. A piece of radius 2 tears at
// more than 2.4 * 2 + 3.5 = 8.3 sky units from its grab point.
void Simulation::detachIfPulled(Blob& piece, Cloud& cloud, float2 at) {
    const float sky = skyUnit();
    const float2 grab = cloud.center + piece.anchor * sky;
    if (distance(at, grab) <= (tearRadii * piece.radius + tearMargin) * sky) {
        return;
    }
    if (snowfall_) {
        // Snow shaken off the cloud.
        snowfall_->spray(grab, 2 * piece.radius * sky, 28, true);
    }
    piece.phase = Blob::Phase::carried();
    piece.detached = true;
    piece.scale = 1;

    if (circle.flock) {
        for (std::size_t i = 0; i < sky_.clouds().size(); ++i) {
            // Compares addresses to find the index that the room needs, so cloud must refer to an
            // element of sky_.clouds(), not a copy.
            if (&sky_.clouds()[i] == &cloud) {
                // The room tells every member, this scene included, how the cloud changes.
                circle.flock->pulse(circle::FlockRoom::Pulse::Kind::pluck, i, piece.sourcePuff);
                // The puffs are left alone here; changing them as well would apply the pluck
                // twice.
                return;
            }
        }
    }
    if (piece.sourcePuff >= 0 && static_cast<std::size_t>(piece.sourcePuff) < cloud.puffs.size()) {
        // The puff loses about the piece's area but keeps at least 1.6 sky units.
        CloudPuff& source = cloud.puffs[static_cast<std::size_t>(piece.sourcePuff)];
        // A puff of radius 5 that loses a piece of radius 3 goes to sqrt(25 - 7.2), about 4.2. The
        // inner max keeps the square root from a negative number when the piece is larger than the
        // puff.
        source.target =
            std::max(std::sqrt(std::max(source.radius * source.radius - 0.8f * (piece.radius * piece.radius), 0.0f)),
                     1.6f);
    }
    for (CloudPuff& puff : cloud.puffs) {
        puff.vel += rng.range(-5, 5);
    }
}

// Gives the ground under a screen point, or a nearby free spot if that one is unsuitable. Empty
// when the point is off the screen or no candidate will do.
std::optional<float3> Simulation::landingPoint(float2 at) const {
    const float2 uv = at / size;
    if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) {
        return std::nullopt;
    }
    const float2 clamped{clamp(uv.x, 0.06f, 0.94f), clamp(uv.y, 0.04f, 0.89f)};
    const Guests& files = guests();
    auto good = [&](float2 candidate) -> std::optional<float3> {
        const std::optional<float3> g = camera.groundPoint(candidate);
        if (!g) {
            return std::nullopt;
        }
        const float depth = dot(camera.forward, *g - camera.position);
        // Accepts ground from 8 to 66 units ahead of the camera that the guests do not block.
        if (depth < 8 || depth > 66 || files.blocks({g->x, g->z})) {
            return std::nullopt;
        }
        return g;
    };
    if (const std::optional<float3> g = good(clamped)) {
        return g;
    }
    // Tries the original column first and then widens to both sides, so the sheep lands as near as
    // possible beneath the piece. Near an edge the clamp can repeat a column, which costs only a
    // second try.
    for (const float dx : {0.0f, -0.065f, 0.065f, -0.13f, 0.13f}) {
        const float u = clamp(clamped.x + dx, 0.06f, 0.94f);
        for (const float v : {0.72f, 0.78f, 0.66f, 0.84f, 0.6f}) {
            if (const std::optional<float3> g = good({u, v})) {
                return g;
            }
        }
    }
    return std::nullopt;
}

void Simulation::land(Blob& piece, float3 ground) {
    // A copy of a piece cast elsewhere: the sheep comes from the shared room.
    if (piece.mirrored) {
        return;
    }
    if (circle.flock) {
        // Holds its own reference, so the room outlives both calls.
        const std::shared_ptr<circle::FlockRoom> room = circle.flock;
        if (room->add({ground.x, ground.z})) {
            reconcile(*room, false);
        }
        return;
    }
    bearSheep(ground);
}

// Makes a sheep at the ground point, adds it to the flock and lets its surroundings react. The new
// sheep is fully set up before it is added.
void Simulation::bearSheep(float3 ground) {
    // Drawn in separate statements because the order in which function arguments are evaluated is
    // not fixed, and the draws would otherwise depend on it.
    const float heading = rng.range(0.1f, pi - 0.1f);
    const float seed = rng.unit();
    const float timer = rng.range(2.5f, 5);
    const float2 at{ground.x, ground.z};
    auto born = flock_.make(at, heading, seed, timer, time, false);
    // It grows in with a bounce.
    born->spawn = 0;
    born->graze = 0;
    born->mode = Sheep::Mode::alert;
    born->squash = 0.62f;
    born->squashVel = 2.5f;

    if (eve) {
        const ChristmasEve::Bed bed = eve->berth(flock_.sheep());
        for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
            // Whoever already has the chosen bed gives it up and counts as sheltered, so two sheep
            // never share a slot.
            if (s->bed && s->bed->slot == bed.slot) {
                s->bed.reset();
                s->sheltered = true;
            }
        }
        born->bed = bed;
    }
    flock_.add(born);

    if (!eve && snowfall_) {
        if (const std::optional<ScreenPlace> place = screen(Terrain::point(ground.x, ground.z))) {
            const float ppm = camera.widthFractionPerMetre(place->depth) * size.x;
            snowfall_->spray(place->p, 0.92f * ppm, 26, false);
            // The dent of the landing.
            snowfall_->press(place->p, 0.62f * ppm, 4);
        }
    }

    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        // Grazing sheep within 7 units look up towards the newcomer. One standing 1.5 to its side
        // gets a look of 0.5, and from 3 on the full 1.
        if (s != born && s->mode == Sheep::Mode::grazing && distance(s->pos, at) < 7) {
            s->mode = Sheep::Mode::alert;
            s->timer = rng.range(1.2f, 2.6f);
            s->look = clamp((ground.x - s->pos.x) / 3.0f, -1, 1);
        }
    }

    // The meadow keeps at most maxSheep: the oldest ordinary sheep goes back to the sky. The user's own sheep, a
    // sheep in the user's hand or menu and members' sheep are never chosen.
    const auto standing = std::ranges::count_if(flock_.sheep(), [](const auto& s) { return !s->popping; });
    // The newcomer is already counted, while sheep on their way out are not. At most one is marked
    // per birth, and none if every sheep is exempt.
    if (standing > flock_.maxSheep()) {
        std::shared_ptr<Sheep> oldest;
        for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
            if (s->popping || s == born || s == flock_.companion() || s == flock_.heldSheep() || s == menu_.sheep() ||
                s->member) {
                continue;
            }
            if (!oldest || s->born < oldest->born) {
                oldest = s;
            }
        }
        if (oldest) {
            oldest->popping = true;
        }
    }
}

} // namespace fernlow::scene
