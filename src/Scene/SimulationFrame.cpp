/*
 * Turns the simulation's state into what the renderer needs without changing it. frame starts from
 * the scene light and lays wind, pointer, snow, sun and cloud shadows over it, then lets the
 * guests add their part. screenSpot separately answers where a sheep stands in view and how large
 * it is there.
 */
#include "Scene/Simulation.h"

#include "Scene/Base/Terrain.h"
#include "Scene/SceneLight.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

frame::float4 gpu(float4 v) { return {v.x, v.y, v.z, v.w}; }
frame::float4 gpu(float3 v, float w) { return {v.x, v.y, v.z, w}; }

// Works in double so that a long-running clock keeps its fine steps until the whole part is gone.
double fract(double x) { return x - std::floor(x); }

} // namespace

// The frame's uniforms: light, wind, clocks, the pointer's stir and the cloud shadows, with the desktop files' grass
// presses. The clouds', pieces', sheep's and sprites' records and the draw-order stack come with the frame building
// of those records; until then the compositor draws the baked meadow under these uniforms alone.
frame::FrameData Simulation::frame(float scale) const {
    frame::FrameData data;
    frame::FrameUniforms& u = data.uniforms;
    const float sky = skyUnit();
    const bool snowy = snowfall != nullptr;
    // In a shared room light and gusts follow the shared time instead of the local one.
    const double clock = circle.flock ? sharedTime : time;
    // Assigns the whole struct, so it must come before any single field is set.
    u = sceneLight(size * scale, clock, theme);

    const float2 wind = snowy ? normalize(float2{-0.94f, 0.34f}) : normalize(float2{0.94f, 0.34f});
    // Two gust layers, the second about 3.4 times as fast. At clock 100 without snow the first x
    // is 3.611, kept as 0.611.
    u.gust = {static_cast<float>(fract(0.0384 * clock * wind.x)), static_cast<float>(fract(0.0384 * clock * wind.y)),
              static_cast<float>(fract(0.12936 * clock * wind.x)),
              static_cast<float>(fract(0.12936 * clock * wind.y))};
    u.wind = {wind.x, wind.y, windStrength * (snowy ? snowfall->breeze : 1.0f), 2.4f};
    u.cursor = {cursorGround.x, cursorGround.y, 1.15f, cursorStir};
    if (snowy) {
        u.opening = gpu(snowfall->opening);
        u.air = gpu(snowfall->airflow);
    }
    if (snowy || theme.isDusk()) {
        u.sunRay = gpu(theme.sunDir, theme.lightMode());
        u.snowLens = {camera.tanHalfFovX, camera.tanHalfFovY, camera.forward.y / -camera.forward.z,
                      camera.position.y};
    }
    // Snow thins the shadows until it opens: an opening.x of 0.5 gives a share of 0.655.
    const float shadowShare = snowy ? 0.31f + 0.69f * snowfall->opening.x : 1.0f;
    u.shadowTint = gpu(theme.cloudShadowTint, theme.cloudShadowStrength * shadowShare);
    const float towards = theme.lightMode() > 0 ? -0.24f : (theme.usesOriginLens() ? 0.04f : 0.55f);
    const float3 sun = normalize(float3{dot(theme.sunDir, camera.right), dot(theme.sunDir, camera.up), towards});
    const float sunKind = theme.isFirstSnow() ? 2.0f : (theme.kind == Theme::Kind::pasture ? 1.0f : 0.0f);
    u.sunScreen = gpu(sun, sunKind);

    // In a shared room only the clouds near the view cast shadows; there the sky is a long loop.
    int shadows = 0;
    const float T = camera.tanHalfFovX;
    for (const Cloud& cloud : clouds) {
        if (shadows == 8) {
            break;
        }
        // Skipped before a slot is taken, so distant clouds do not use up the eight.
        if (circle.flock && !(cloud.center.x > -48 * sky && cloud.center.x < size.x + 48 * sky)) {
            continue;
        }
        const Cloud::Extent extent = cloud.extent();
        const float lane = cloud.lane;
        float area = 0;
        for (const CloudPuff& puff : cloud.puffs) {
            area += puff.radius * puff.radius;
        }
        // Maps the middle of the cloud's extent from screen to ground at distance lane: three
        // quarters across the view gives 0.5 * lane * T.
        const float x = lane * T * (2 * (cloud.center.x + 0.5f * (extent.right - extent.left) * sky) / size.x - 1);
        // The inverse of 0.95 of the half-width in metres, which is held to at least 1 so that a
        // tiny cloud cannot divide by zero.
        const float z = 1 / std::max(0.95f * lane * T * (extent.left + extent.right) * sky / size.x, 1.0f);
        // Squared puff radii add up to the strength: five puffs of radius 3 give 45 / 90 = 0.5
        // before fade.
        const float w = cloud.puffs.empty() ? 0.0f : std::min(area / 90, 1.0f) * cloud.fade;
        u.cloudShadow[shadows] = {x, -lane, z, w};
        shadows += 1;
    }
    u.counts = {static_cast<float>(shadows), snowy ? 0.0f : skyLimit, 0, 0};

    std::optional<std::pair<float2, float>> contact;
    // The age is taken from the local time, not the shared clock chosen above.
    if (contactBreeze) {
        contact = std::pair{contactBreeze->center, static_cast<float>(time - contactBreeze->start)};
    }
    guests().fill(u, contact);
    if (theme.isFirstSnow()) {
        data.underBlades = 0.985f;
    }
    return data;
}

std::optional<Simulation::SheepSpot> Simulation::screenSpot(const Sheep& sheep) const {
    if (sheep.sheltered) {
        return std::nullopt;
    }
    // A bed holds its place as fractions of the view, so it skips the camera and scales by the
    // view's height.
    if (sheep.bed) {
        return SheepSpot{sheep.bed->feet * size, sheep.bed->scale * size.y, sheep.bed->depth};
    }
    const std::optional<Camera::Projection> projection = camera.project(Terrain::point(sheep.pos.x, sheep.pos.y));
    if (!projection) {
        return std::nullopt;
    }
    // Lambs are drawn smaller, varied by seed: a seed of 1 gives 0.675.
    const float young = sheep.skip.lamb ? 0.62f + 0.055f * sheep.seed : 1.0f;
    const float ppm = camera.widthFractionPerMetre(projection->depth) * size.x * sheep.framingScale * young;
    return SheepSpot{projection->uv * size, ppm, projection->depth};
}

} // namespace fernlow::scene
