/*
 * Builds the meadow's starting state and answers questions about it while the scene runs. The
 * constructor wires the parts together, then fills first the sky and then the meadow from one
 * seeded generator, so the order of the random draws decides where things stand. Later queries
 * read the live state at each call: the shared room in `circle.flock` decides which guests are
 * used and helps pick the clock, and `screen` turns world points into view points for the nuzzle
 * spray and the dog.
 */
#include "Scene/Pasture/Simulation.h"

#include "Scene/Pasture/SimulationControls.h"

#include "Records/FlockRoom.h"
#include "Platform/Clock.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fernlow::scene {

namespace {

// The depth of a ground point along the camera's viewing direction.
float depthOf(const Camera& camera, float3 point) { return dot(camera.forward, point - camera.position); }

} // namespace

// `controls_` receives this scene while it is still being constructed, together with `stage_` and
// `menu_`; those two must stay declared before it so that they already exist.
Simulation::Simulation(float2 size, const Theme& theme, std::uint64_t seed, std::shared_ptr<PastureReports> reports)
    : size(size), camera(Camera::scene(size.x / size.y, theme)), theme(theme), rng(seed),
      desktopGuests(size, camera, seed), sky_(camera, theme.kind), controls_(std::make_shared<SimulationControls>(*this, stage_, menu_)),
      reports_(std::move(reports)) {
    desktopGuests.flowers = theme.flowerDensity > 0;
    populate();
    if (Collie::isEnabled) {
        addCollie();
    }
    // Nothing above makes a snow layer, so a scene that starts snowy goes through the same theme
    // change as one that turns snowy later.
    if (theme.isFirstSnow()) {
        changeWeather(theme);
    }
}

void Simulation::populate() {
    const float aspect = size.x / size.y;
    const bool pasture = theme.kind == Theme::Kind::pasture;

    // An aspect of 1.6 gives 3.15 × 1.6 = 5.04, so 5 pasture clouds; narrow views still get 3.
    const int rounded = static_cast<int>(std::lround((pasture ? 3.15f : 2.6f) * aspect));
    const int cloudCount = rounded < 4 ? 3 : rounded;
    for (int j = 0; j < cloudCount; ++j) {
        const float jitter = pasture ? rng.range(0.1f, 0.82f) : rng.range(0.25f, 0.75f);
        // Each cloud has its own equal slot of the width: with 5 clouds on 1600 points, cloud 2
        // with jitter 0.5 sits at 2.5 / 5 × 1600 = 800.
        const float x = (jitter + static_cast<float>(j)) / static_cast<float>(cloudCount) * size.x;
        const bool big = pasture && j % 2 == 0;
        const float scale = rng.range(big ? 1.0f : 0.78f, big ? 1.18f : 1.12f);
        sky_.clouds().push_back(makeCloud(x, scale));
    }

    int n = 15;
    // The flock grows with the aspect: 1.6 gives 22 sheep, 4 of them in front; 0.5 gives 7, raised
    // to 9 with 2 in front. The count stops at 28.
    if (pasture) {
        const int k = static_cast<int>(aspect * 14.0f);
        n = k < 10 ? 9 : std::min(k, 28);
    }
    const int frontCount = n < 10 ? 2 : n / 5;
    const float spacing = pasture ? 1.6f : 2.2f;
    std::vector<float2> placedAt;
    int placed = 0;
    // Failed attempts count too, so a crowded or awkward view ends with fewer than n sheep instead
    // of looping on.
    for (int attempts = 0; attempts < 399 && placed < n; ++attempts) {
        // After attempt 68 the front places still open are filled from the far range, so they
        // can't use up the remaining attempts.
        const bool front = pasture && placed < frontCount && attempts <= 68;
        const float nearest = front ? 12.6f : 16.0f;
        const float farthest = front ? 16.0f : 58.0f;
        std::optional<float3> found;
        for (int attempt = 0; attempt < 10 && !found; ++attempt) {
            const float u = rng.range(0.05f, 0.95f);
            const float v = rng.range(0.3f, 0.9f);
            const std::optional<float3> p = camera.groundPoint({u, v});
            if (!p) {
                continue;
            }
            const float depth = depthOf(camera, *p);
            if (depth >= nearest && depth <= farthest) {
                found = p;
            }
        }
        if (!found) {
            continue;
        }
        const float2 ground{found->x, found->z};
        // The front sheep stand apart to either side of the middle while there is room to look for such spots; every
        // sheep keeps its distance from those already placed.
        if (front && attempts < 49) {
            if (placed == 0 && ground.x > -3.3f) {
                continue;
            }
            if (placed == 1 && ground.x < 3.3f) {
                continue;
            }
            if (std::fabs(ground.x) < 3.3f) {
                continue;
            }
        }
        const bool crowded = std::any_of(placedAt.begin(), placedAt.end(),
                                         [&](float2 other) { return distance(other, ground) < spacing; });
        if (crowded) {
            continue;
        }
        // In a pasture two sheep of three face within one half turn (0.02 to about 3.12 radians);
        // every third, and those of other themes, may face anywhere.
        const float heading = (placed % 3 == 2 || !pasture) ? rng.unit() * 6.283185f
                                                            : rng.unit() * 3.1015925f + 0.02f;
        const bool lamb = pasture && (placed == 1 || placed == 5 || (n > 17 && placed == 3));
        const float seed = rng.unit();
        // Drawn for lambs as well, though they don't use it, so that being a lamb doesn't shift
        // the random draws that follow.
        const float wait = rng.range(2, 14);
        const float timer = lamb ? seed * 5.0f + 1.6f : wait;
        flock_.add(flock_.make(ground, heading, seed, timer, -100.0, lamb));
        placedAt.push_back(ground);
        placed += 1;
    }
}

bool Simulation::isLively() const {
    if (visits.visit()) return true;
    if (std::ranges::any_of(flock_.sheep(), [](const auto& s) { return s->dropAt.has_value(); })) return true;
    if (dog && dog->lively()) return true;
    if (isDragging()) return true;
    if (menu_.isOpen()) return true;
    if (sky_.isBusy()) return true;
    if (pointer_.cursorStir() > 0.03f) return true;
    if (guests().isLively()) return true;
    if (stage_.isLively(time)) return true;
    if (contactBreeze_) return true;
    // Grazing, walking, alert and sniffing sheep alone leave the scene calm.
    return std::ranges::any_of(flock_.sheep(), [this](const std::shared_ptr<Sheep>& s) {
        // A sheltered sheep is passed over here, but a drop set on it has already counted above.
        if (s->sheltered) return false;
        return (s->member && s->play.busy()) || s->spawn < 1 || s->inflate > 0 || s->popping ||
               std::fabs(s->hopVel) > 0.01f || s->mode == Sheep::Mode::fleeing ||
               s->mode == Sheep::Mode::stepping || !s->hearts.empty() || !s->zees.empty() || s->pantUntil > time;
    });
}

bool Simulation::isDragging() const {
    return (dog && dog->held) || sky_.dragging() || flock_.heldSheep() || gestures_.isActive() || stage_.isPressed();
}

std::string Simulation::summary() const {
    std::string line =
        "sheep=" + std::to_string(flock_.sheep().size()) + " clouds=" + std::to_string(sky_.clouds().size());
    std::string moods;
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        if (!s->mood) {
            continue;
        }
        char entry[160];
        // The ground's z is kept in `pos.y`. An entry longer than the buffer is cut short, not
        // written past its end.
        std::snprintf(entry, sizeof entry, ":pace=%.2f,x=%.1f,z=%.1f,left=%d,asleep=%.2f", s->pace, s->pos.x,
                      s->pos.y, s->expressLeft, s->asleep);
        if (!moods.empty()) {
            moods += ' ';
        }
        moods += circle::rawValue(*s->mood);
        moods += entry;
    }
    if (!moods.empty()) {
        line += " moods=[" + moods + "]";
    }
    return line;
}

double Simulation::circleNow() const {
    // The demo epoch wins even over a shared room, so a demo's clock advances only with the
    // scene's steps.
    if (const std::optional<double>& epoch = members_.circleEpoch()) {
        return *epoch + time;
    }
    if (circle.flock) {
        return circle.flock->now();
    }
    return platform::systemClock().now();
}

// Chosen anew at each call, so a reference kept across a change of `circle.flock` may name the
// wrong guests.
Guests& Simulation::guests() { return circle.flock ? quietGuests() : desktopGuests; }

const Guests& Simulation::guests() const { return circle.flock ? quietGuests() : desktopGuests; }

Guests& Simulation::quietGuests() {
    if (!quietGuestsStorage) {
        quietGuestsStorage = std::make_unique<Guests>(size, camera, 0);
    }
    return *quietGuestsStorage;
}

// Whichever overload runs first makes the guests, so both must build them alike.
const Guests& Simulation::quietGuests() const {
    if (!quietGuestsStorage) {
        quietGuestsStorage = std::make_unique<Guests>(size, camera, 0);
    }
    return *quietGuestsStorage;
}

std::optional<Simulation::ScreenPlace> Simulation::screen(float3 world) const {
    const std::optional<Camera::Projection> projection = camera.project(world);
    if (!projection) {
        return std::nullopt;
    }
    return ScreenPlace{projection->uv * size, projection->depth};
}

void Simulation::nuzzleWind(float2 ground) {
    if (Motion::reduced()) {
        return;
    }
    // Without snow the new breeze replaces the last one and keeps the scene lively while it is
    // set; in snow none is set.
    if (!snowfall_) {
        contactBreeze_ = ContactBreeze{ground, time};
        return;
    }
    if (const std::optional<ScreenPlace> place = screen(Terrain::point(ground.x, ground.y))) {
        // The spray is as wide as 0.52 m at that depth: at 0.05 of the view per metre on 1600
        // points, 41.6 points.
        const float width = camera.widthFractionPerMetre(place->depth) * size.x * 0.52f;
        snowfall_->spray(place->p, width, 6, false);
    }
}

// The callbacks capture this scene, so the result must not outlive it. They look up guests and
// places when called, not when the meadow is made.
Collie::Meadow Simulation::dogMeadow() const {
    return {
        camera,
        flock_.sheep(),
        !circle.members.empty(),
        [this](float2 p) { return guests().blocks(p); },
        [this](float3 world) -> std::optional<Collie::Meadow::Place> {
            if (const std::optional<ScreenPlace> place = screen(world)) {
                return Collie::Meadow::Place{place->p, place->depth};
            }
            return std::nullopt;
        },
        [this](const Sheep& s) -> std::optional<Collie::Meadow::Spot> {
            if (const std::optional<SheepSpot> spot = screenSpot(s)) {
                return Collie::Meadow::Spot{spot->feet, spot->ppm, spot->depth};
            }
            return std::nullopt;
        },
    };
}

// A second call returns the same dog unmoved. On an 800 by 1000 view the limit is -2.25 × 0.8 =
// -1.8, so a dog further left is brought in to there.
Collie& Simulation::addCollie() {
    if (!dog) {
        dog = std::make_unique<Collie>();
        // On a narrow view the dog's spot would lie off the left edge.
        dog->position.x = std::max(dog->position.x, -2.25f * size.x / size.y);
        dog->moveFeet(0, 0, 0);
    }
    return *dog;
}

std::shared_ptr<Sheep> Simulation::player(const std::string& member) const {
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        // Skipping popping sheep lets a member's new sheep be found while the old one is still
        // going. Sheep without a member never match.
        if (s->member == member && !s->popping) {
            return s;
        }
    }
    return nullptr;
}

} // namespace fernlow::scene
