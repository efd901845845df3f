/*
 * Turns the settings, theme and camera of a bake into the block of four-float slots that its draws
 * read, with or without a pass's lens offset and jitter. make does the filling: it asks knee and
 * grid for the row spacing and instance counts, writes each group at its byte offset, and leaves
 * at zero what does not apply, such as an absent live zone. Beyond its arguments it reads
 * bakesLiveBlades and the installed tree. liveRows goes the other way, from a live zone in the
 * block back to rows of the blade grid.
 */
#include "Render/Bake/BakeUniforms.h"

#include "Render/Bake/BakeTree.h"
#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>

namespace fernlow::render {

using scene::float3;
using scene::float4;
using scene::float4x4;

namespace {

// The live-blade style of the themes that are neither Christmas Eve nor of the origin lens, and the far end of the
// live zone: near blades between these distances stay live.
constexpr float3 liveStyle{0.45f, 2.4f, 5.6f};
constexpr float liveFarNear = 14.0f;
constexpr float liveFarEnd = 38.0f;

float fraction(float x) { return x - std::floor(x); }

// Blur in pixels per unit of inverse depth.
float blurScale(const BakeSettings& settings, const scene::Camera& camera) {
    const float w = static_cast<float>(settings.width);
    // Half the plate, 0.5 w pixels, spans tanHalfFovX at unit depth, which turns the aperture
    // radius into pixels. Baker::encodeResolve works out the same product itself, so the two must
    // change together.
    return 0.5f * w * camera.apertureRadius / camera.tanHalfFovX;
}

float bladeWidth(const scene::Theme& theme) { return theme.usesOriginLens() ? 0.0125f : 0.0065f; }

// Maps a world point X to the sun's clip space around the ground point P: x along R, y along U, depth along the sun.
float4x4 cascade(float3 sun, float3 centre, float halfWidth, float halfHeight, float halfDepth) {
    // The sun may not stand exactly overhead: the cross product would have no length to normalise.
    // A unit sun direction also makes U a unit vector without a second normalise.
    const float3 r = scene::normalize(scene::cross({0, 1, 0}, sun));
    const float3 u = scene::cross(sun, r);
    const float depthScale = 2.0f * halfDepth;
    // The centre lands at x = y = 0 and depth 0.5. A point halfWidth along R gets x = 1, and one
    // halfDepth towards the sun gets depth 0, so smaller depths are nearer the sun.
    return float4x4::fromRows({r.x / halfWidth, r.y / halfWidth, r.z / halfWidth, -scene::dot(r, centre) / halfWidth},
                              {u.x / halfHeight, u.y / halfHeight, u.z / halfHeight,
                               -scene::dot(u, centre) / halfHeight},
                              {-sun.x / depthScale, -sun.y / depthScale, -sun.z / depthScale,
                               0.5f + scene::dot(sun, centre) / depthScale},
                              {0, 0, 0, 1});
}

void putMatrix(BakeUniforms& block, std::size_t offset, const float4x4& m) {
    for (std::size_t c = 0; c < 4; ++c) block.setSlot(offset + 16 * c, m.columns[c]);
}

} // namespace

// The integral of a row density that grows with d up to k and stays at k beyond, starting from
// zero at nearestRow. With k = 10 it gives 48.72 at 10 m, where both branches agree, and 148.72 at
// 20 m. Distances below nearestRow give a negative area.
float BakeUniforms::rowArea(float d, float k) {
    constexpr float near2 = nearestRow * nearestRow;
    if (d < k) return (d * d - near2) / 2.0f;
    return k * (d - k) + (k * k - near2) / 2.0f;
}

float BakeUniforms::knee(const BakeSettings& settings, const scene::Theme& theme, const scene::Camera& camera) {
    const float pixel = 2.0f * camera.tanHalfFovX / static_cast<float>(settings.width);
    // The distance at which a blade is 1.3 pixels wide. With tanHalfFovX 0.5 and a plate 3000
    // pixels wide, a blade of 0.0065 gives 15 m; a wider plate pushes the knee outwards until the
    // clamp stops it.
    return std::clamp(bladeWidth(theme) / (1.3f * pixel), 8.0f, 20.0f);
}

BakeUniforms::RowRange BakeUniforms::liveRows(float4 zone, float k, int bladeRadial) {
    const float total = rowArea(farthestRow, k);
    const float radial = static_cast<float>(bladeRadial);
    // Rounding goes outwards with one more row on each side. For k = 10, 860 rows and a zone from
    // 4 to 38 m, the rows are [2, 197). The clamp to zero also catches a zone that starts nearer
    // than the first row.
    const int first = std::max(0, static_cast<int>(std::floor(rowArea(zone.x, k) / total * radial)) - 1);
    const int end = std::min(bladeRadial, static_cast<int>(std::ceil(rowArea(zone.w, k) / total * radial)) + 1);
    return {first, std::max(first, end)};
}

BakeUniforms::Grid BakeUniforms::grid(const BakeSettings& settings) {
    const float aspect = static_cast<float>(settings.width) / static_cast<float>(settings.height);
    // Only the columns follow the plate's shape; the rows depend on the preview setting alone.
    const float a = std::max(aspect / 1.54f, 0.6f);
    Grid g;
    g.bladeTheta = static_cast<int>(a * (settings.gallery ? 768.0f : 1024.0f));
    g.bladeRadial = settings.gallery ? 860 : 1150;
    g.flowerTheta = static_cast<int>(a * 520.0f);
    g.flowerRadial = 540;
    return g;
}

BakeUniforms BakeUniforms::make(const BakeSettings& settings, const scene::Theme& theme, const scene::Camera& camera,
                                std::optional<int> pass, bool liveZone) {
    BakeUniforms u;
    const float w = static_cast<float>(settings.width);
    const float h = static_cast<float>(settings.height);
    const int passes = std::max(settings.passes, 1);
    const float c = blurScale(settings, camera);
    const float mapSize = static_cast<float>(shadowMapSize(settings));

    putMatrix(u, 0, camera.view);
    putMatrix(u, 64, camera.proj);
    u.setSlot(128, scene::makeFloat4(camera.position, 1));
    u.setSlot(144, scene::makeFloat4(camera.forward, 0));
    u.setSlot(160, scene::makeFloat4(camera.right, 0));
    u.setSlot(176, scene::makeFloat4(camera.up, 0));
    u.setSlot(192, scene::makeFloat4(theme.sunDir, camera.farApertureScale()));
    u.setSlot(208, scene::makeFloat4(theme.sunColor, 1));
    u.setSlot(224, scene::makeFloat4(theme.skyZenith, theme.ambient));
    u.setSlot(240, scene::makeFloat4(theme.skyHorizon, 1));
    u.setSlot(256, scene::makeFloat4(theme.groundBounce, 1));
    u.setSlot(272, scene::makeFloat4(theme.fogColor, theme.fogDensity));
    u.setSlot(288, scene::makeFloat4(theme.fogWarm, theme.fogWarmth));
    u.setSlot(304, scene::makeFloat4(theme.grassRoot, 1));
    u.setSlot(320, scene::makeFloat4(theme.grassTip, 1));
    u.setSlot(336, scene::makeFloat4(theme.grassDry, 1));
    u.setSlot(352, scene::makeFloat4(theme.hillGrass, 1));
    u.setSlot(368, scene::makeFloat4(theme.hillDry, 1));

    // Each pass looks through another point of the aperture (a golden-angle spiral visited in a scrambled order) and
    // shifts by another sub-pixel offset (a two-dimensional low-discrepancy sequence in [-1, 1)).
    float lensX = 0, lensY = 0, jitterX = 0, jitterY = 0;
    if (pass) {
        const int k = *pass;
        // Since 37 is prime, the product visits each index once for a pass count that is not a
        // multiple of 37: with 64 passes, k = 0, 1, 2 give 0, 37, 10.
        const int scrambled = static_cast<int>((37ll * k) % passes);
        const float r = std::sqrt((static_cast<float>(scrambled) + 0.5f) / static_cast<float>(passes));
        const float angle = static_cast<float>(scrambled) * 2.3999631f;
        lensX = std::cos(angle) * r * camera.apertureRadius;
        lensY = std::sin(angle) * r * camera.apertureRadius;
        const float kf = static_cast<float>(k);
        // Pass 0 gets no shift, because the fraction is then exactly 0.5; pass 1 gets about -0.49.
        jitterX = 2.0f * (fraction(0.5f + kf * 0.7548777f) - 0.5f);
        jitterY = 2.0f * (fraction(0.5f + kf * 0.5698403f) - 0.5f);
    }
    u.setSlot(lensOffset, {lensX, lensY, camera.focusDistance, c});
    u.setSlot(jitterOffset, {jitterX / w, jitterY / h, w, h});
    u.setSlot(416, {camera.tanHalfFovX, camera.tanHalfFovY, camera.near, camera.far});

    const float k = knee(settings, theme, camera);
    const float spread = std::atan(camera.tanHalfFovX) * 1.06f + 0.035f;
    u.setSlot(kneeOffset, {k, farthestRow, spread, nearestRow});
    u.setSlot(448, {bladeWidth(theme), theme.usesOriginLens() ? 0.245f : 0.3f, 2.0f * camera.tanHalfFovX / w, 1.3f});

    const Grid g = grid(settings);
    u.setSlot(gridOffset, {static_cast<float>(g.bladeTheta), static_cast<float>(g.bladeRadial),
                           static_cast<float>(g.flowerTheta), static_cast<float>(g.flowerRadial)});
    u.setSlot(seedOffset, {static_cast<float>(settings.seed), 0.7f, 0.35f, theme.flowerDensity});
    // The ground mesh has 240 near rows, 640 segments and 460 far rows; groundVertices and
    // groundRows in Baker.cpp follow from the same numbers and must change with them.
    u.setSlot(bandsOffset, {240, 640, pass ? static_cast<float>(*pass) : 0.0f, 460});
    u.setSlot(512, {spread + 0.1f, 60, 2900, theme.isFirstSnow() ? 1.0f : 0.0f});

    // Three sun cascades ahead of the camera, from the near grass to the distant meadow.
    const float3 sun = theme.sunDir;
    const float s = std::max(1.0f, camera.aspect / 1.54f);
    const scene::float2 g2 = scene::normalize(camera.forward.xz());
    constexpr float cascades[3][3] = {{9, 13, 16}, {38, 34, 38}, {100, 85, 85}};
    for (int i = 0; i < 3; ++i) {
        const float ahead = cascades[i][0];
        const float3 centre = scene::Terrain::point(camera.position.x + ahead * g2.x, camera.position.z + ahead * g2.y);
        const float hw = cascades[i][1] * s;
        // Seen along the sun, level ground shrinks with the sun's height; the added 0.18 keeps the
        // map from collapsing when the sun is at the horizon.
        const float hh = hw * (std::fabs(sun.y) + 0.18f);
        const float hd = cascades[i][2] * s;
        putMatrix(u, 528 + 64 * static_cast<std::size_t>(i), cascade(sun, centre, hw, hh, hd));
    }
    u.setSlot(720, {19, 64, 1.0f / mapSize, 0});
    u.setSlot(736, {0.00055f, 0.00055f, 0.00055f, 0});

    if (bakesLiveBlades && liveZone) {
        const float f = camera.focusDistance;
        // The distance before the focus at which blur reaches 3.2 pixels, plus 0.7; the next line
        // does the same for 1.9 pixels. With f = 10 and c = 32 they are 5.7 and about 6.97.
        const float n1 = 1.0f / (1.0f / f + 3.2f / c) + 0.7f;
        const float n2 = 1.0f / (1.0f / f + 1.9f / c) + 0.7f;
        u.setSlot(liveZoneOffset, {n1, n2, liveFarNear, liveFarEnd});
    }
    if (theme.isNoel()) {
        u.setSlot(liveStyleOffset, {0.36f, 1.73f, 5.3f, 1});
    } else if (theme.usesOriginLens()) {
        u.setSlot(liveStyleOffset, {0.43f, 2.45f, 6.0f, 1});
    } else {
        u.setSlot(liveStyleOffset, scene::makeFloat4(liveStyle, 0));
    }

    u.setSlot(784, {theme.starDensity, theme.moonRadius, theme.milkyWay, theme.lightMode()});
    u.setSlot(800, scene::makeFloat4(theme.moonDir.value_or(theme.sunDir), 0));

    if (theme.kind == scene::Theme::Kind::christmas) {
        u.setSlot(816, {theme.snow, theme.straw, theme.glitter, theme.snowLight});
        u.setSlot(864, scene::makeFloat4(theme.lampColor, 1));
        if (const auto tree = BakeTree::standard()) {
            u.setSlot(832, scene::makeFloat4(tree->base, BakeTree::height));
            u.setSlot(848, {BakeTree::radius, static_cast<float>(tree->lamps.size()), theme.lampStrength, 0});
            // The fortieth lamp ends at byte 1536, the end of the block, so a longer list must be
            // cut here.
            const std::size_t lamps = std::min(tree->lamps.size(), maxLamps);
            for (std::size_t i = 0; i < lamps; ++i) u.setSlot(896 + 16 * i, tree->lamps[i]);
        } else {
            u.setSlot(848, {BakeTree::radius, 0, theme.lampStrength, 0});
        }
    }
    return u;
}

} // namespace fernlow::render
