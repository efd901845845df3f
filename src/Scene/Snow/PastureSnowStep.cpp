/*
 * Moves the snow layer on between draws. The pointer's samples add furrows and powder; a step ages
 * and moves what is there, works out the wind, lets it lean the falling crystals, and then goes
 * through the flock for dusting and hoof prints. The flock comes last, so grains and prints made
 * there start ageing on the next step. Full lists differ: furrows and prints give up their oldest
 * entry, while powder refuses the new grain.
 */
#include "Scene/Snow/PastureSnow.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float twoPi = 2 * std::numbers::pi_v<float>;

// A stroke that jumps this share of the view height between two samples starts afresh.
constexpr float strokeJump = 0.22f;
// A sweep throws no wake over grass this bare.
constexpr float bareSnow = 0.11f;
// Most furrows one sample leaves, however long the sweep.
constexpr int wakesPerSample = 5;

// Hoof prints: a pair every step of this many metres, forgotten after a carry farther than the longest.
constexpr float hoofStep = 0.34f;
constexpr float hoofCarry = 1.5f;
constexpr float printLife = 10;

double wrap(double x, double period) { return x - period * std::floor(x / period); }

double smooth(double x) {
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

template <typename Record> void dropExpired(std::vector<Record>& records) {
    std::erase_if(records, [](const Record& r) { return r.age >= r.life; });
}

} // namespace

// The slow breathing of the wind with its gusts, from the layer's clock alone, so that members sharing a room see
// the same weather.
void PastureSnow::breathe(double& w, double& m) {
    const double t = wind_.clock;
    // The two slow sines stretch and squeeze the 114-second cycle so that gusts come unevenly;
    // their combined slope stays below 1, so u runs forward until it wraps.
    const double u = wrap(t + 14 + 13 * std::sin(0.017 * t) + 6 * std::sin(0.037 * t), 114);
    const double a = smooth((u - 14) / 12);
    const double b = smooth((u - 36) / 17);
    // The gust opens while u goes from 14 to 26, holds until 36 and is gone by 53; at u = 20, a is
    // 0.5 and b is 0, giving 0.5.
    const double gust = a * (1 - b);
    const double swirl = 0.82 + 0.17 * std::cos(0.026 * t);
    const double swell =
        std::clamp(0.43 * std::sin(0.41 * t - 1) + 0.35 * std::sin(0.19 * t) + 0.26 * std::cos(0.091 * t), 0.0, 1.0);
    m = smooth(swell);
    w = 0.5 + 0.5 * std::sin(0.073 * t + 0.5);
    wind_.opening = {static_cast<float>(swirl * gust), static_cast<float>((32 - u) * 1.12),
                    static_cast<float>(8.8 + 1.2 * std::cos(0.049 * t)), 8};
    wind_.airflow = {static_cast<float>(wrap(t / 520, 1)), static_cast<float>(0.75 - 0.32 * w + 0.13 * m),
                    static_cast<float>(0.35 + 0.26 * w + 0.29 * gust * swirl), static_cast<float>(m)};
    wind_.breeze = static_cast<float>(0.29 + 0.12 * w + 0.77 * m);
}

void PastureSnow::sweep(float2 cursor, float3 ground, float dt, bool held) {
    const float h = size_.y;
    if (held) {
        endStroke();
        return;
    }
    // Only the lower part of the screen, on near ground, lies deep enough to sweep.
    if (!(cursor.y > 0.45f * h && ground.z > -42 && dt > 0)) {
        endStroke();
        return;
    }
    if (!lastStroke_ || *lastStroke_ == cursor) {
        lastStroke_ = cursor;
        return;
    }
    const float2 delta = cursor - *lastStroke_;
    const float d = length(delta);
    if (d == 0 || d >= strokeJump * h) {
        travel_ = 0;
        lastStroke_ = cursor;
        return;
    }
    // Nearer the bottom of the screen the snow is closer, so the marks are bigger and farther apart.
    const float k = clamp((cursor.y / h - 0.4f) * 2.1f, 0.38f, 1);
    // On a view 900 points high, a cursor at the bottom gives k = 1 and 10.8 points; at half
    // height k is 0.38 and the spacing about 4.1.
    const float spacing = std::max(0.012f * h * k, 4.0f);
    travel_ += d;
    if (travel_ < spacing) {
        lastStroke_ = cursor;
        return;
    }
    const float grass = Terrain::exposedGrass(ground);
    const int n = static_cast<int>(travel_ / spacing);
    // The remainder carries over, so slow sweeps still leave evenly spaced furrows: 25 points at a
    // spacing of 10.8 give two and keep 3.4.
    travel_ = std::fmod(travel_, spacing);
    const float density = 1 - 0.9f * grass;
    if (density <= bareSnow || n == 0) {
        lastStroke_ = cursor;
        return;
    }

    const int count = std::min(n, wakesPerSample);
    const float fast = std::min(d / (dt * h * 0.77f), 1.0f);
    const float strength = density * (0.45f + 0.55f * fast);
    const float2 dir = delta / d;
    const float angle = std::atan2(dir.y, dir.x);
    const float radius = k * h * (0.016f + 0.01f * fast);
    const int throws = strength > 0.61f ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        if (wake_.size() >= static_cast<std::size_t>(maxWakes)) {
            wake_.erase(wake_.begin());
        }
        // Furrows are laid back from the cursor along this sample's move; with a count of 2 they
        // sit 0.06 and 0.56 of the way back.
        const float2 point = cursor - delta * ((static_cast<float>(i) + 0.12f) / static_cast<float>(count));
        wake_.push_back({point, angle, radius, strength, 0});
        for (int j = 0; j < throws; ++j) {
            // Skipping before the draws leaves the generator where it was while the list is full.
            if (crystals_.size() >= static_cast<std::size_t>(maxPowder)) {
                continue;
            }
            const float u1 = powderRNG_.unit();
            const float u2 = powderRNG_.unit();
            const float u3 = powderRNG_.unit();
            const float u4 = powderRNG_.unit();
            const float u5 = powderRNG_.unit();
            Spray powder;
            const float side = radius * (1.28f * u1 - 0.64f);
            powder.p = {point.x - dir.y * side, point.y + dir.x * side};
            powder.life = 0.29f + 0.33f * u2;
            // The launch speed below makes the arc peak at gravity * life * life / 8, so the grain
            // rises 0.46 to 1.48 furrow radii whatever its life.
            powder.gravity = (0.46f + 1.02f * u3) * radius * 8 / (powder.life * powder.life);
            // It rises and falls back by the end of its life.
            powder.v = {radius * (3.4f * u4 - 1.8f + dir.x * fast * 2.1f), -0.5f * powder.gravity * powder.life};
            powder.radius = std::sqrt(k) * h * (0.65f + 1.08f * u5) / 900;
            powder.age = 0;
            crystals_.push_back(powder);
        }
    }
    lastStroke_ = cursor;
}

void PastureSnow::advance(const Step& step, float dt) {
    // The wind is worked out from this clock, so it is set before breathe runs.
    wind_.clock = step.clock;

    for (Wake& w : wake_) {
        w.age += dt;
    }
    std::erase_if(wake_, [](const Wake& w) { return w.age >= wakeLife; });

    for (Spray& powder : crystals_) {
        // Position takes the velocity from before this step plus the half-square term, so the arc
        // follows the same curve at any frame rate.
        powder.p = powder.p + powder.v * dt + float2{0, 0.5f * powder.gravity * dt * dt};
        powder.v.y += powder.gravity * dt;
        powder.age += dt;
    }
    dropExpired(crystals_);

    double w = 0;
    double m = 0;
    breathe(w, m);

    const float h = size_.y;
    const float wind = static_cast<float>(w);
    const float swell = static_cast<float>(m);
    // Stays between -0.11 and -1.03, so crystals drift left on the whole, faster as the wind
    // swells.
    const float lean = -0.11f - 0.06f * wind - 0.86f * swell;
    for (Crystal& c : air_) {
        c.phase += dt * c.rate;
        if (c.phase > twoPi) {
            c.phase -= twoPi;
        }
        const float sway = 0.25f * std::sin(c.phase) + 0.12f * std::sin(c.phase + (11 / h) * c.p.y) +
                           lean * (0.38f * c.rate + 0.65f);
        const float fall = 1 + 0.16f * std::cos(c.phase) - 0.14f * swell;
        c.p += float2{dt * c.speed * sway, dt * c.speed * fall};
        if (c.p.x > size_.x + 9) {
            c.p.x = -9;
        } else if (c.p.x < -9) {
            c.p.x = size_.x + 9;
        }
        // A landed crystal is reused above the top edge with its own floor and speed, so the count
        // and the split around the sheep hold.
        if (c.p.y > c.floor) {
            c.p = {size_.x * rng_.unit(), -10};
        }
    }

    for (Spray& grain : sprays_) {
        grain.age += dt;
        grain.v.y += grain.gravity * dt;
        grain.p += grain.v * dt;
    }
    dropExpired(sprays_);

    for (Print& print : prints_) {
        print.age += dt;
    }
    std::erase_if(prints_, [](const Print& p) { return p.life <= p.age; });

    const float sky = step.skyUnit;
    for (const std::shared_ptr<Sheep>& s : step.sheep) {
        if (s->sheltered || s->bed) {
            continue;
        }
        // A hop that began in flight from the sweep keeps the snow on; any other hop shakes it off.
        const bool fleeing = s->mode == Sheep::Mode::fleeing;
        // The flag changes only while the sheep is fleeing or not hopping, so one set in flight
        // outlasts the change of mode until that hop ends.
        if (!(s->hop > 0 && !fleeing)) {
            s->hopFromSweep = s->hop > 0;
        }
        const bool shakes = (s->hop > 0 && !fleeing && !s->hopFromSweep) || s->popping || s->inflate > 0.32f;
        if (shakes) {
            // Dusting is zeroed below, so a shake lasting several steps throws one burst; with no
            // spot on screen the snow goes without grains.
            if (s->dusting > 0.12f) {
                if (const std::optional<Spot> spot = step.spotOf(*s)) {
                    const float2 back{spot->feet.x, spot->feet.y - (s->elevation() + 0.72f) * spot->ppm};
                    spray(back, 0.74f * spot->ppm, 14, false);
                }
            }
            s->dusting = 0;
        } else {
            // Snow gathers by 0.026 a second up to a cap of the sheep's own: a seed of 0.5 stops
            // at 0.76, after about 29 seconds.
            s->dusting = s->spawn >= 1 ? std::min(s->dusting + 0.026f * dt, 0.52f + 0.48f * s->seed) : 0.0f;
        }

        const float2 last = s->lastHoof.value_or(s->pos);
        const float d = distance(s->pos, last);
        // A first sighting or a long carry moves the mark without printing, since d is then 0 or
        // beyond the range tested next.
        if (!s->lastHoof || d > hoofCarry) {
            s->lastHoof = s->pos;
        }
        // A sheep in the air keeps its old mark, so the distance covered still counts once it is
        // down.
        if (!(d > hoofStep && d <= hoofCarry) || s->popping || !(s->elevation() < 0.05f)) {
            continue;
        }
        const std::optional<Spot> spot = step.spotOf(*s);
        if (!spot) {
            continue;
        }
        // Moved before the size test, so a far sheep uses up its step too and leaves no late print
        // on coming nearer.
        s->lastHoof = s->pos;
        // Far sheep are too small for their prints to show.
        if (!(spot->ppm > 4 * sky)) {
            continue;
        }
        for (float side : {-1.0f, 1.0f}) {
            if (prints_.size() >= static_cast<std::size_t>(maxPrints)) {
                prints_.erase(prints_.begin());
            }
            const float2 p{spot->feet.x + side * 0.115f * spot->ppm, spot->feet.y + 0.012f * spot->ppm};
            prints_.push_back({p, 0.075f * spot->ppm, printLife, 0});
        }
    }
}

// Clearing the travel as well keeps distance from the old stroke from counting towards the next
// one's first furrow.
void PastureSnow::endStroke() {
    lastStroke_.reset();
    travel_ = 0;
}

void PastureSnow::press(float2 at, float width, float life) {
    if (prints_.size() > static_cast<std::size_t>(maxPrints - 1)) {
        prints_.erase(prints_.begin());
    }
    prints_.push_back({at, width, life, 0});
}

} // namespace fernlow::scene
