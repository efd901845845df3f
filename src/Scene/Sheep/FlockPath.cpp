/*
 * Lays out a flock from seeded draws and works out where each sheep stands at a given time. build
 * picks homes one after another, each kept away from those before it, and birth takes a given home
 * instead. pose then walks between the points that waypoint derives from the seed, keeping no
 * state between calls. The order and number of draws are part of the result: one draw more or less
 * changes what follows it.
 */
#include "Scene/Sheep/FlockPath.h"

#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Terrain.h"
#include "SceneBase/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace fernlow::scene {

namespace {

using Mood = circle::CircleMember::Mood;

constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;

// The room's generation is part of every hash, so a new generation lays a new flock out.
std::uint64_t sheepHash(std::uint64_t key, const circle::FlockRoom& room) {
    return circle::MemberPath::hash(std::to_string(key), room.seed() ^ room.state().generation);
}

// A home must show through the lens well above the bottom edge and not hide behind a rise of the ground.
bool usable(const Camera& lens, float2 candidate) {
    const float3 ground = Terrain::point(candidate.x, candidate.y);
    const std::optional<Camera::Projection> projection = lens.project(ground);
    // The negated comparison also rejects a NaN coordinate.
    if (!projection || !(projection->uv.y < 0.91f)) {
        return false;
    }
    // Looks back through the same screen point: if the ground met there is more than 1.4 m from
    // the candidate, something nearer covers it.
    const std::optional<float3> seen = lens.groundPoint(projection->uv);
    return seen && distance(*seen, ground) <= 1.4f;
}

// Among ids 0 to 55 these are 3, 8, 12, 21, 34 and 47.
bool isLamb(std::uint64_t e) { return e == 3 || e == 12 || e % 13 == 8; }

} // namespace

const Camera& FlockPath::lens() {
    static const Camera camera = Camera::scene(1, Theme::standard());
    return camera;
}

std::vector<FlockPath> FlockPath::build(const circle::FlockRoom& room, float aspect) {
    // An aspect of 2 wants 28 sheep. The aspect sets only this count, so a wider screen adds sheep
    // without moving the earlier ones.
    const float wanted = std::floor(14 * aspect);
    // A screen of any shape, even a degenerate one, shows between one sheep and the whole natural flock.
    const std::uint64_t count = !(wanted >= 1) ? 1
                                : wanted >= static_cast<float>(circle::FlockState::natural)
                                    ? circle::FlockState::natural
                                    : static_cast<std::uint64_t>(wanted);
    const float spread = lens().tanHalfFovY;
    std::vector<FlockPath> paths;
    paths.reserve(count);
    for (std::uint64_t e = 0; e < count; ++e) {
        const std::uint64_t h = sheepHash(e, room);
        SplitMix64 draw(h);
        const float a = draw.range(0.1f, 0.7f);
        // Successive sheep alternate left and right and spread out.
        const float magnitude = (a + static_cast<float>(e)) / 28.0f;
        // For 28 sheep the last one, e = 27, gets a magnitude of about 0.97 to 0.99, close to half
        // the aspect of 2. The 14 above and the 28 here therefore belong together.
        const float m = e % 2 == 0 ? -magnitude : magnitude;
        const bool special = std::fabs(m) > 0.4f && (e % 7 == 0 || e % 9 == 4);

        std::optional<float2> best;
        float clearance = -1;
        for (int i = 0; i < 24; ++i) {
            // A special sheep spends its first eight tries in the near band, then falls back to
            // the usual one.
            const float d = (special && i < 8) ? draw.range(13.2f, 17.3f) : draw.range(18, 53);
            const float2 candidate{m * 2 * spread * d, -d};
            if (!usable(lens(), candidate)) {
                continue;
            }
            if (e == 0) {
                best = candidate;
                clearance = 2.72f;
                break;
            }
            float nearest = 8;
            for (const FlockPath& other : paths) {
                nearest = std::min(nearest, distance(candidate, other.home));
            }
            // Keeps the roomiest candidate so far, in case none of the 24 gets beyond the 3.1 m
            // that ends the search.
            if (!best || nearest > clearance) {
                best = candidate;
                clearance = nearest;
            }
            if (nearest > 3.1f) {
                break;
            }
        }

        FlockPath path;
        path.id = e;
        path.seed = h;
        if (best) {
            path.home = *best;
            if (e != 0) {
                // The distance to the nearest earlier home becomes a walking radius: 2 m gives
                // 0.68 m. The first sheep has no neighbour, and its fixed 2.72 is clamped to 1.22
                // below.
                clearance *= 0.34f;
            }
        } else {
            // With no usable candidate the sheep keeps its column at a fixed depth, and the
            // negative clearance clamps to the smallest radius, 0.25.
            path.home = {m * 2 * spread * 21, -21};
            clearance = -1;
        }
        path.variation = draw.unit();
        path.lamb = isLamb(e);
        path.radius = clamp(clearance, 0.25f, 1.22f);
        paths.push_back(path);
    }
    return paths;
}

FlockPath FlockPath::birth(std::uint64_t id, float2 at, const circle::FlockRoom& room) {
    FlockPath path;
    path.id = id;
    path.seed = sheepHash(id, room);
    SplitMix64 draw(path.seed);
    path.variation = draw.unit();
    path.home = at;
    path.lamb = false;
    path.radius = 0.65f;
    return path;
}

float2 FlockPath::waypoint(std::int64_t k) const {
    // Each waypoint has its own generator, so any k is found without the ones before it. Unsigned
    // arithmetic wraps, which lets k be negative.
    SplitMix64 draw(seed + static_cast<std::uint64_t>(k) * golden);
    // The point lies on an ellipse around home: with home.y at -20 and a radius of 1 it reaches
    // 0.28 m sideways and 1 m in depth.
    const float theta = draw.range(0, 6.283f);
    // The sideways reach shrinks for sheep near the viewer.
    return {home.x + std::cos(theta) * std::min(-0.014f * home.y, radius), home.y + radius * std::sin(theta)};
}

FlockPath::Pose FlockPath::pose(double time, std::optional<Mood> mood) const {
    if (mood == Mood::tired) {
        return {home, {std::cos(3 * variation), std::sin(3 * variation)}, 1};
    }
    double period = 2.5;
    double speed = 1.2;
    // A sheep without a mood also takes this slower pace.
    if (mood != Mood::busy) {
        period = (lamb ? 8.0 : 12.0) + 8.0 * static_cast<double>(variation);
        speed = 0.39;
    }
    // The variation shifts the phase, so sheep with equal periods need not set off together. The
    // sum stays in double because a large time would lose its fraction in float.
    const double s = time / period + static_cast<double>(variation);
    const double walk = std::floor(s);
    // A clock far outside any real date would not fit the walk number; such a sheep stands at home.
    if (!(std::fabs(walk) < 9.0e18)) {
        return {home, {1, 0}, 1};
    }
    const auto k = static_cast<std::int64_t>(walk);
    const float2 from = waypoint(k);
    const float2 leg = waypoint(k + 1) - from;
    // The lower bound keeps a leg of no length from dividing by zero. With radii up to 1.22 a leg
    // is at most 2.44 m, about 6.3 s at 0.39 or 2 s at 1.2, so it ends within the shortest period
    // (8 or 2.5 s). A longer leg would make the sheep jump when the next walk begins.
    const double needed = std::max(static_cast<double>(length(leg)) / speed, 0.6);
    const float p = static_cast<float>(std::min(period * (s - walk) / needed, 1.0));
    // Eases in and out: 2 s into a 3 s leg p is 0.67, and the sheep has covered 0.74 of the way.
    return {from + leg * (p * p * (3 - 2 * p)), leg, p};
}

} // namespace fernlow::scene
