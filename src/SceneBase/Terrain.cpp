#include "SceneBase/Terrain.h"

#include <cmath>
#include <cstdint>

namespace fernlow::scene {

namespace {

// Every machine must compute the same ground, so all of this is float arithmetic in the order written, and the
// lattice hash is 32-bit unsigned arithmetic with wrapping.

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float corner(std::int32_t i, std::int32_t j) {
    const std::uint32_t h = mix(mix(static_cast<std::uint32_t>(j) + 0x7F4A7C15u) ^ (static_cast<std::uint32_t>(i) * 0x9E3779B1u));
    return static_cast<float>(h >> 8) * 0x1p-24f;
}

float vnoise(float x, float z) {
    const float flx = std::floor(x);
    const float flz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(flx);
    const auto iz = static_cast<std::int32_t>(flz);
    const float fx = x - flx;
    const float fz = z - flz;
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sz = fz * fz * (3.0f - 2.0f * fz);
    const float c00 = corner(ix, iz);
    const float c10 = corner(ix + 1, iz);
    const float c01 = corner(ix, iz + 1);
    const float c11 = corner(ix + 1, iz + 1);
    const float a0 = c00 + sx * (c10 - c00);
    const float a1 = c01 + sx * (c11 - c01);
    return (1.0f - sz) * a0 + sz * a1;
}

void nextOctave(float& u, float& v) {
    u = u * 2.03f + 17.1f;
    v = v * 2.03f + 9.3f;
}

float octaves3(float u, float v) {
    const float first = vnoise(u, v);
    nextOctave(u, v);
    const float second = vnoise(u, v);
    nextOctave(u, v);
    const float third = vnoise(u, v);
    return (first * 0.5f + second * 0.25f + third * 0.125f) / 0.875f;
}

float octaves2(float u, float v) {
    const float first = vnoise(u, v);
    nextOctave(u, v);
    const float second = vnoise(u, v);
    return (first * 0.5f + second * 0.25f) / 0.75f;
}

float gauss(float a, float b) { return std::exp(-(a * a + b * b) * 0.5f); }

float smooth(float t) {
    const float c = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return c * c * (3.0f - 2.0f * c);
}

float farHills(float x, float z) {
    const float r = std::sqrt(x * x + z * z);
    const float f = smooth((r - 150.0f) / 190.0f);
    // The meadow the user touches lies within 150 m, where the hills add nothing; skipping them keeps the many
    // standing tests and ray casts cheap.
    if (f <= 0.0f) return 0.0f;

    float hills = 40.0f * gauss((x + 150.0f) / 210.0f, (-420.0f - z) / 70.0f) - 16.0f +
                  104.0f * gauss((x + 300.0f) / 170.0f, (-900.0f - z) / 150.0f) +
                  150.0f * gauss((x - 120.0f) / 230.0f, (-1150.0f - z) / 190.0f) +
                  92.0f * gauss((x - 520.0f) / 260.0f, (-1000.0f - z) / 200.0f) +
                  150.0f * gauss((x + 200.0f) / 1100.0f, (-2050.0f - z) / 300.0f);

    const float a = octaves3((0.8253f * x + 0.5646f * z) * 0.0031f + 3.7f, (0.5646f * x - 0.8253f * z) * 0.0031f + 3.7f);
    hills = hills + 40.0f * (a - 0.5f);

    const float b =
        octaves3((-0.3233f * x + 0.9463f * z) * 0.0105f + 21.3f, (0.9463f * x + 0.3233f * z) * 0.0105f + 21.3f);

    const float o = -0.1577f * z - 0.9875f * x;
    const float q = -0.1577f * x + 0.9875f * z;
    const float c = octaves2(0.037f * o + 8.1f, 0.037f * q + 8.1f);
    hills = hills + 14.0f * (b - 0.5f) + 3.2f * (c - 0.5f);

    const float d = octaves3(0.0046f * o + 40.0f, 0.0046f * q + 40.0f);
    hills = hills + (46.0f * std::fabs(2.0f * d - 1.0f) - 8.0f);

    // Far beyond the hills the land sinks below the horizon.
    const float e = smooth((r - 2200.0f) / 500.0f);
    return f * (hills + e * (-40.0f - hills));
}

bool above(float3 p) { return p.y > Terrain::height(p.x, p.z); }

float3 along(float3 origin, float3 direction, float t) { return origin + direction * t; }

} // namespace

float Terrain::height(float x, float z) {
    float h = farHills(x, z);
    // A knoll to the right, 70 m ahead.
    h = h + 8.5f * std::exp(-((x - 44.0f) * (x - 44.0f) + (z + 70.0f) * (z + 70.0f)) / 1458.0f);
    h = h + 1.9f * std::exp(-((x + 16.0f) * (x + 16.0f) + (z + 34.0f) * (z + 34.0f)) / 242.0f);
    // A shallow dip just in front.
    h = h - 0.6f * std::exp(-((x - 3.0f) * (x - 3.0f) + (z + 9.0f) * (z + 9.0f)) / 72.0f);
    // The ground falls away on the left from 22 m ahead.
    h = h + (1.0f - smooth((x + 50.0f) / 64.0f)) * (-5.5f * smooth((-22.0f - z) / 63.0f));
    h = h + 0.75f * std::sin(0.11f * x + 0.5f) * std::cos(-0.09f * z + 1.1f);
    h = h + 0.42f * std::sin(0.23f * x + 0.17f * z);
    h = h + 0.22f * std::sin(0.37f * x - 0.31f * z + 2.0f);
    return h;
}

float3 Terrain::point(float x, float z) { return {x, height(x, z), z}; }

std::optional<float3> Terrain::raycast(float3 origin, float3 direction, float maxDistance) {
    constexpr float start = 0.3f;
    if (maxDistance <= start) return std::nullopt;
    // A ray that starts underground meets the ground at once.
    if (!above(along(origin, direction, start))) return along(origin, direction, start);

    // March with a step that grows with the distance, so that far hills cost few samples, then bisect the last step.
    float prev = start;
    float step = 0.25f;
    float lo = 0;
    float hi = 0;
    for (;;) {
        const float t = prev + step;
        step = step * 1.06f;
        const float limit = std::fmax(1.5f, 0.012f * t);
        if (step > limit) step = limit;
        if (t >= maxDistance) return std::nullopt;
        if (above(along(origin, direction, t))) {
            prev = t;
        } else {
            lo = prev;
            hi = t;
            break;
        }
    }
    for (int i = 0; i < 18; ++i) {
        const float mid = (lo + hi) * 0.5f;
        if (above(along(origin, direction, mid))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return along(origin, direction, hi);
}

float Terrain::exposedGrass(float3 point) {
    const float x = point.x;
    const float z = point.z;
    float n = (0.55f * vnoise(0.85f * x, 0.85f * z) + 0.3f * vnoise(0.21f * x + 40.0f, 0.21f * z + 40.0f) +
               0.15f * vnoise(2.9f * x + 11.0f, 2.9f * z + 11.0f)) *
                  0.52f +
              0.3f * octaves3(0.35f * x + 7.17f, 0.63f * z + 7.17f);
    n = 0.18f * vnoise(2.2f * x - 4.1f, 4.3f * z - 4.1f) + n - 0.45f;
    // 0.625 - 0.45 in single precision.
    return smooth(n / 0.17500001f);
}

} // namespace fernlow::scene
