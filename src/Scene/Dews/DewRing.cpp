#include "Scene/Dews/DewRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Room kept around each drop inside the safe box, points.
constexpr float dropRoom = 24;

bool inside(const DewRing::Box& box, float2 p, float pad) {
    return p.x >= box.origin.x + pad && p.x <= box.origin.x + box.size.x - pad && p.y >= box.origin.y + pad &&
           p.y <= box.origin.y + box.size.y - pad;
}

// How badly a layout fits: drops outside the safe box, or inside a box to avoid.
float misfit(const DewRing& ring, const DewRing::Box& safe, const std::vector<DewRing::Box>& avoid) {
    float bad = 0;
    for (const float a : ring.angles) {
        const float2 p{ring.center.x + std::cos(a) * ring.radius, ring.center.y + std::sin(a) * ring.radius};
        if (!inside(safe, p, dropRoom)) bad += 1;
        for (const DewRing::Box& box : avoid) {
            if (inside(box, p, -dropRoom)) bad += 0.5f;
        }
    }
    return bad;
}

} // namespace

DewRing DewRing::make(std::size_t count, float2 sheep, float sheepHalf, float base, Box safe,
                      const std::vector<Box>& avoid) {
    DewRing best;
    best.center = sheep;
    best.radius = std::max(base, sheepHalf + 18);
    if (count == 0) return best;
    // Neighbours stand about a drop and a half apart, and never more than half a turn is used.
    const float step = std::min(0.8f, 2 * pi / static_cast<float>(count));
    const float spread = step * static_cast<float>(count - 1);
    float bestMisfit = 1e30f;
    // Around the sheep first; when no turn of the fan fits there, around the nearest point that keeps the whole
    // ring inside the safe box.
    const float reach = best.radius + dropRoom;
    auto inset = [&](float at, float lo, float size) {
        return size < 2 * reach ? lo + size / 2 : std::clamp(at, lo + reach, lo + size - reach);
    };
    const float2 moved{inset(sheep.x, safe.origin.x, safe.size.x), inset(sheep.y, safe.origin.y, safe.size.y)};
    for (const float2 center : {sheep, moved}) {
        // Upwards first, then tilted ever further to either side, then downwards.
        for (const float middle :
             {pi / 2, pi / 2 - 0.6f, pi / 2 + 0.6f, pi / 2 - 1.2f, pi / 2 + 1.2f, 0.0f, pi, -pi / 2}) {
            DewRing ring;
            ring.center = center;
            ring.radius = best.radius;
            for (std::size_t i = 0; i < count; ++i) {
                ring.angles.push_back(middle + spread / 2 - step * static_cast<float>(i));
            }
            const float bad = misfit(ring, safe, avoid);
            if (bad < bestMisfit) {
                bestMisfit = bad;
                best = ring;
            }
            if (bad == 0) return best;
        }
    }
    return best;
}

} // namespace fernlow::scene
