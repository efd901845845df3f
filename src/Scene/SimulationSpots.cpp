#include "Scene/Simulation.h"

#include "Scene/Base/Terrain.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

// The band of good depths, metres.
constexpr float nearBand = 11;
constexpr float farBand = 64;

} // namespace

bool Simulation::isStandable(float2 p, float2 from) const {
    const float3 point = Terrain::point(p.x, p.y);
    const std::optional<Camera::Projection> projection = camera.project(point);
    if (!projection) {
        return false;
    }
    const float2 uv = projection->uv;
    if (!(uv.x > 0.03f && uv.x < 0.97f && uv.y < 0.93f)) {
        return false;
    }
    // A point hidden behind a rise of the ground is not one to stand on.
    const std::optional<float3> seen = camera.groundPoint(uv);
    if (!seen || distance(*seen, point) >= 1.5f) {
        return false;
    }
    const float depth = projection->depth;
    if (depth > nearBand && depth < farBand) {
        return true;
    }
    // Outside the band a sheep may step back towards it, never further out, and never nearer than 6 or farther than
    // 70 metres.
    const float fromDepth = dot(camera.forward, Terrain::point(from.x, from.y) - camera.position);
    if (depth < nearBand) {
        return depth >= std::max(fromDepth - 0.3f, 6.0f);
    }
    return depth <= std::min(fromDepth + 0.3f, 70.0f);
}

} // namespace fernlow::scene
