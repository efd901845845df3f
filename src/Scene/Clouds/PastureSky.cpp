/*
 * Lays out, moves and renews the clouds, ages the vapours and lends all of it to the frame code as
 * a SkyView. Clouds are spread either across the view or along a shared loop; the loop layout also
 * fills skyOffsets_, matched to clouds_ by index, and must have run before updateClouds is told
 * the sky is shared. Both layouts and the renewal of departed clouds go through makeCloud, which
 * advances the caller's random generator and id counter. The scale in style_ shapes new clouds and
 * is the base that rescale measures a change from.
 */
#include "Scene/Clouds/PastureSky.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

// The ground is looked for this far along each ray of the sky-limit scan, metres.
constexpr float skyScanReach = 170;
// The sky limit lies this far above the highest near ground, as a fraction of the view height.
constexpr float skyLimitMargin = 0.03f;

// The clouds of a shared room's sky stand this many sky units apart along its loop.
constexpr float sharedSpacing = 32.5f;

float skyUnitOf(float2 size) { return size.y / 100.0f; }

} // namespace

PastureSky::PastureSky(const Camera& camera, Theme::Kind kind)
    : skyLimit_(std::max(scanSkyLimit(camera) - skyLimitMargin, 0.0f)) {
    if (kind == Theme::Kind::pasture) {
        style_ = {1.36f, 0.39f, 0.35f};
    }
}

// Finds the smallest v at which one of 41 screen columns meets ground within reach, or 1 when none
// does. Each column is scanned from the top only down to the best limit so far, so a later column
// can lower the limit but not raise it.
float PastureSky::scanSkyLimit(const Camera& camera) {
    float limit = 1;
    for (int i = 0; i <= 40 && limit > 0; ++i) {
        const float u = static_cast<float>(i) / 40.0f;
        for (float v = 0; v < limit; v += 0.01f) {
            if (Terrain::raycast(camera.position, camera.ray({u, v}), skyScanReach)) {
                limit = v;
                break;
            }
        }
    }
    return limit;
}

Cloud PastureSky::makeCloud(const Draw& draw, float x, float scale) const {
    SplitMix64& rng = draw.rng;
    const float core = style_.cloudScale * scale * rng.range(5.4f, 7.4f);
    std::vector<CloudPuff> puffs;
    // Radius, rest and target start equal with zero velocity, so the spring in updateClouds stays
    // still until something changes them.
    puffs.push_back({{0, -0.62f * core}, core, core, core, 0, rng.range(-1, 1)});

    // Two wings, left then right: puffs that shrink and step outwards from the core.
    for (const float side : {-1.0f, 1.0f}) {
        const int count = rng.unit() < 0.55f ? 2 : 3;
        float px = 0;
        float previous = core;
        for (int i = 0; i < count; ++i) {
            const float r = previous * rng.range(0.62f, 0.82f);
            // Steps are shorter than the two radii together, so neighbours overlap: previous 6, r
            // 4.2 and a factor of 0.8 give 4.8 + 0.63 = 5.43, against 10.2.
            px = px + side * (previous * rng.range(0.7f, 0.92f) + 0.15f * r);
            const float y = -r * rng.range(0.52f, 0.72f);
            const float depth = rng.range(-1, 1);
            puffs.push_back({{px, y}, r, r, r, 0, depth});
            previous = r;
        }
    }

    const int tops = rng.unit() < 0.5f ? 1 : 2;
    for (int i = 0; i < tops; ++i) {
        const float px = core * rng.range(-0.75f, 0.75f);
        const float y = -0.62f * core * rng.range(1.02f, 1.28f);
        const float r = core * rng.range(0.5f, 0.66f);
        const float depth = rng.range(-1, 1);
        puffs.push_back({{px, y}, r, r, r, 0, depth});
    }

    const float lane = rng.range(15, 52);
    float height = draw.kind == Theme::Kind::pasture ? rng.range(15, 24) : rng.range(13.5f, 20.5f);
    // Farther lanes drift slower.
    const float speed = -rng.range(0.22f, 0.40f) * (1.25f - lane / 120.0f);
    const float seed = rng.unit();
    // The widening and height change use the same numbers as rescale, so clouds made in the
    // compact sky match those converted to it. The exact comparison works because rescale stores
    // the scale it is given unaltered.
    if (style_.cloudScale == compactCloudScale) {
        for (CloudPuff& puff : puffs) {
            puff.offset.x *= 1.35f;
        }
        height = 0.48f * height + 4.9f;
    }
    draw.nextID += 1;
    return Cloud(draw.nextID, {x, height * skyUnitOf(draw.size)}, std::move(puffs), speed, seed, lane);
}

void PastureSky::restyleClouds(const Draw& draw, int count) {
    clouds_.clear();
    for (int i = 0; i < count; ++i) {
        const float jitter = draw.rng.range(0.3f, 0.7f);
        const float scale = draw.rng.range(0.8f, 1.15f);
        // Each cloud stays inside its own slot, with neighbours at least 0.6 of a slot apart. With
        // 4 clouds on a width of 1000, i = 1 and jitter 0.5 give x = 375.
        const float x = (static_cast<float>(i) + jitter) / static_cast<float>(count) * draw.size.x;
        clouds_.push_back(makeCloud(draw, x, scale));
    }
}

void PastureSky::layOutShared(const Draw& draw, int count) {
    clouds_.clear();
    skyOffsets_.clear();
    for (int i = 0; i < count; ++i) {
        skyOffsets_.push_back(sharedSpacing * (static_cast<float>(i) + 0.18f + 0.64f * draw.rng.unit()));
        const float scale = 0.81f + 0.31f * draw.rng.unit();
        // The x of 0 is a placeholder; updateClouds derives the real one from the offset.
        clouds_.push_back(makeCloud(draw, 0, scale));
    }
}

void PastureSky::clear() {
    clouds_.clear();
    skyOffsets_.clear();
}

void PastureSky::dropPieces() {
    blobs_.clear();
    vapors_.clear();
}

// The pointer leads into clouds_, so don't keep it across a new layout or clear.
Cloud* PastureSky::cloudWithID(int id) {
    const auto found = std::find_if(clouds_.begin(), clouds_.end(), [id](const Cloud& c) { return c.id == id; });
    return found == clouds_.end() ? nullptr : &*found;
}

const Cloud* PastureSky::cloudWithID(int id) const {
    const auto found = std::find_if(clouds_.begin(), clouds_.end(), [id](const Cloud& c) { return c.id == id; });
    return found == clouds_.end() ? nullptr : &*found;
}

void PastureSky::updateClouds(const Step& step, float dt) {
    const float2 size = step.draw.size;
    const float sky = skyUnitOf(size);
    // Every member sees the same sky: a loop 520 sky units long moving left at 0.29 sky units per shared second.
    const float loop = static_cast<float>(std::fmod(0.29 * step.sharedTime, 520.0));
    for (std::size_t i = 0; i < clouds_.size(); ++i) {
        Cloud& cloud = clouds_[i];
        if (step.sharedSky) {
            // The position comes from shared time, not from dt, so it gathers no drift. Adding 520
            // keeps the fmod argument positive: offset 10 and loop 30 give 500, which is 240 sky
            // units right of the middle.
            cloud.center.x = size.x * 0.5f + (std::fmod(skyOffsets_[i] + 520.0f - loop, 520.0f) - 260.0f) * sky;
        } else {
            cloud.center.x += dt * (cloud.speed + cloud.blown) * sky;
        }
        cloud.blown *= std::exp(-1.3f * dt);
        const bool lit = step.hovered == HitTarget::cloud(cloud.id) && !step.holding;
        cloud.glow += std::min(8 * dt, 1.0f) * ((lit ? 1.0f : 0.0f) - cloud.glow);
        cloud.fade = std::min(cloud.fade + 0.6f * dt, 1.0f);
        for (CloudPuff& puff : cloud.puffs) {
            // A torn puff grows back slowly.
            if (puff.target < puff.rest) {
                puff.target = std::min(puff.target + 0.045f * dt, puff.rest);
            }
            // Velocity is updated before the radius that uses it, and the damping is light enough
            // for the puff to overshoot and wobble before settling.
            puff.vel += dt * (70 * (puff.target - puff.radius) - 9 * puff.vel);
            puff.radius = std::max(puff.radius + dt * puff.vel, 0.3f);
        }
        if (step.sharedSky) {
            continue;
        }
        const bool gone = cloud.center.x + cloud.extent().right * sky < -4 * sky;
        const bool pieceOut = std::any_of(blobs_.begin(), blobs_.end(),
                                          [&](const std::shared_ptr<Blob>& b) { return b->cloud == cloud.id; });
        // A cloud with a piece still out is kept even off screen, since renewal would replace the
        // puffs the piece was pulled from.
        if (gone && !pieceOut) {
            renewCloud(step.draw, cloud);
        }
    }
}

// A cloud that left on the left comes back just off the right edge with a new shape; it keeps its id, so pieces and
// hover still find it.
void PastureSky::renewCloud(const Draw& draw, Cloud& cloud) const {
    const float scale = draw.rng.range(0.78f, 1.12f);
    Cloud fresh = makeCloud(draw, 0, scale);
    const float left = fresh.extent().left;
    cloud.puffs = std::move(fresh.puffs);
    // The new shape's left reach is added so that it starts wholly out of view: reach 12 plus a
    // draw of 5 puts the centre 17 sky units past the edge. Glow, fade and gust drift carry over.
    cloud.center.x = draw.size.x + (left + draw.rng.range(2, 14)) * skyUnitOf(draw.size);
    cloud.center.y = fresh.center.y;
    cloud.speed = fresh.speed;
    cloud.lane = fresh.lane;
    cloud.seed = fresh.seed;
}

void PastureSky::updateVapors(float skyUnit, float dt) {
    for (Vapor& vapor : vapors_) {
        vapor.age += dt;
        const float s = smoothstep(clamp(vapor.age / 0.9f, 0, 1));
        vapor.pos.x -= dt * skyUnit * (2 + 2 * vapor.seed) * (vapor.rise > 1 ? 0.3f : 1.0f);
        vapor.pos.y -= dt * skyUnit * (3 + 6 * s) * vapor.rise;
    }
    std::erase_if(vapors_, [](const Vapor& vapor) { return vapor.age >= Vapor::lifetime; });
}

void PastureSky::rescale(bool entering, float cloudScale, float skyUnit) {
    const float k = cloudScale / style_.cloudScale;
    // An unchanged scale must stop here, or the height mapping below would be applied a second
    // time.
    if (std::fabs(k - 1) <= 0.001f) {
        return;
    }
    style_.cloudScale = cloudScale;
    const float lift = skyUnit * 4.9f;
    const float widen = entering ? 1.35f : 0.7407407f;
    for (Cloud& cloud : clouds_) {
        // Leaving exactly undoes entering: with a sky unit of 6 the lift is 29.4, so y 100 becomes
        // 77.4 and (77.4 - 29.4) / 0.48 is 100 again.
        cloud.center.y = entering ? 0.48f * cloud.center.y + lift : (cloud.center.y - lift) / 0.48f;
        for (CloudPuff& puff : cloud.puffs) {
            puff.offset.x = puff.offset.x * widen * k;
            puff.offset.y = puff.offset.y * k;
            puff.radius *= k;
            puff.rest *= k;
            puff.target *= k;
            puff.vel *= k;
        }
    }
}

// The view holds references, so it must not outlive this sky, the camera or the theme.
SkyView PastureSky::view(const Camera& camera, const Theme& theme, float2 size, double time, bool sharedSky) const {
    return {clouds_, blobs_, vapors_, camera, theme, size, time, style_.cloudSoftness, style_.cloudRagged, sharedSky};
}

} // namespace fernlow::scene
