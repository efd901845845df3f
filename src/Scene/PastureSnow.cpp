/*
 * Fills the air with falling crystals when the snowfall is made and throws short-lived grains on
 * demand. Crystals lie in one list ordered by layer, back, front, then lens, with the index behind
 * marking where the back layer ends. Sizes and speeds scale with the height of the view, so the
 * snow looks alike at any resolution.
 */
#include "Scene/PastureSnow.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

// The layer's own generators start from fixed states, so that the snowfall does not depend on the scene's seed.
constexpr std::uint64_t airSeed = 912409;
constexpr std::uint64_t powderSeed = 24351;

// Ranges from which one layer's crystals are drawn. Sizes are pixels for a view 900 high; depth
// and fall are fractions of the view's height.
struct CrystalGroup {
    float depthLo, depthHi; // the depth fraction; lens crystals have a fixed one and draw none
    bool drawsDepth;
    float sizeLo, sizeHi;
    float fallLo, fallHi;
    float alphaLo, alphaHi;
    float blur;
};

constexpr CrystalGroup backGroup{0.48f, 0.76f, true, 0.65f, 1.52f, 0.033f, 0.079f, 0.47f, 0.97f, 0.4f};
constexpr CrystalGroup frontGroup{0.74f, 1.06f, true, 1.18f, 2.8f, 0.06f, 0.134f, 0.47f, 0.97f, 0.15f};
constexpr CrystalGroup lensGroup{1.05f, 1.05f, false, 4, 9.1f, 0.119f, 0.21f, 0.16f, 0.39f, 1.0f};

} // namespace

// Needs a height above zero. The generator's fixed seed and the fixed order of draws make the same
// size give the same snowfall; adding or moving a draw changes all crystals after it.
PastureSnow::PastureSnow(float2 size, double start)
    : size(size), rng(airSeed), powderRNG(powderSeed), start(start) {
    const float aspectCount = 541.0f * size.x / size.y;
    // The count follows the aspect ratio within limits: a square view gets 541, while 1920 by 1080
    // works out at 961 and is cut to 905.
    const int n = std::clamp(static_cast<int>(aspectCount), 360, 905);
    behind = 3 * n / 4;
    air.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The last ten are lens crystals. With 541 in all, 405 are behind, 126 in front and 10 on
        // the lens; the minimum of 360 keeps the groups from overlapping.
        const CrystalGroup& group = i < behind ? backGroup : (i < n - 10 ? frontGroup : lensGroup);
        const float a = group.drawsDepth ? rng.range(group.depthLo, group.depthHi) : group.depthLo;
        const float r = rng.range(group.sizeLo, group.sizeHi);
        const float s = rng.range(group.fallLo, group.fallHi);
        const float x = rng.unit();
        const float y = rng.unit();
        const float phase = rng.unit() * 6.28f;
        const float rate = rng.range(0.75f, 2.3f);
        const float alpha = rng.range(group.alphaLo, group.alphaHi);
        Crystal crystal;
        // The height is spread between the top and the crystal's own floor, so none starts below
        // it. A depth above 1 puts that floor past the bottom edge.
        crystal.p = {size.x * x, size.y * a * y};
        crystal.speed = size.y * s;
        crystal.phase = phase;
        crystal.rate = rate;
        crystal.radius = size.y * r / 900.0f;
        crystal.alpha = alpha;
        crystal.floor = size.y * a;
        crystal.blur = group.blur;
        air.push_back(crystal);
    }
}

void PastureSnow::spray(float2 at, float width, int count, bool falling) {
    const float t = std::max(width, 10.0f);
    // A shower drifts down and lives about a second; a splash is thrown up and falls back within half a second.
    const float a = falling ? 0.52f : 0.79f;
    // With y pointing down, a splash starts at -1.12 to -0.33 times the width per second, always
    // upwards, and a shower at 0.1 to 0.62, always downwards.
    const float b = falling ? 0.1f : -1.12f;
    const float c = falling ? 0.82f : 0.36f;
    const float d = falling ? 0.7f : 0.25f;
    const float g = falling ? 1.4f : 4.4f;
    for (int i = 0; i < count; ++i) {
        // At the cap the remaining grains are dropped, without using up random numbers; older
        // grains are not replaced.
        if (sprays.size() >= static_cast<std::size_t>(maxSprays)) {
            continue;
        }
        const float u1 = rng.unit();
        const float u2 = rng.unit();
        const float u3 = rng.unit();
        const float u4 = rng.unit();
        const float side = 2.0f * u1 - 1.0f;
        Spray grain;
        // The same draw sets place and sideways speed, so grains fan outwards: at width 20 and
        // side 0.5 one starts 4.4 to the right and moves right at 10.
        grain.p = {at.x + 0.44f * t * side, at.y};
        grain.v = {t * side, t * (a * u2 + b)};
        grain.age = 0;
        grain.life = c * u3 + d;
        grain.radius = (0.85f + 1.95f * u4) * size.y / 900.0f;
        grain.gravity = g * t;
        sprays.push_back(grain);
    }
}

} // namespace fernlow::scene
