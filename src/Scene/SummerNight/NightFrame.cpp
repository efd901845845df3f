/*
 * Turns the simulation's current state into uniforms and one flat list of glows, leaving the
 * simulation unchanged. Stars, meteors and sparks already live in scene points and are only
 * multiplied by the scale, while fireflies live in world metres and go through the camera first.
 * The firefly loop also gathers a grass light for each visible firefly, and these are ranked and
 * copied into the uniforms once the loop is done.
 */
#include "Scene/SummerNight/NightSimulation.h"

#include "Frame/FrameData.h"
#include "SceneBase/Terrain.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Live/SceneLight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Floor rather than truncation keeps the result from 0 up to 1 for negative input too: 2.25 and
// -0.75 both give 0.25. Working in double keeps the fraction precise as time grows; the caller
// narrows to float only after wrapping.
double fract(double x) { return x - std::floor(x); }

// The spot is what reaches the uniforms; the weight only decides the ranking and is then dropped.
struct GrassLight {
    frame::float4 spot;
    float weight = 0;
};

} // namespace

// The meadow, sky and moon are baked; the frame adds only light: stars, shooting stars, fireflies and the lights in
// flight, all in one glow pass, and the fireflies' light on the grass.
frame::FrameData NightSimulation::frame(float scale) const {
    const float s = scale;
    const float u = unitLength();
    frame::FrameData data;
    frame::FrameUniforms& uniforms = data.uniforms;
    uniforms = sceneLight(size * scale, time, theme);
    const float2 d = normalize(float2{0.94f, 0.34f});
    uniforms.gust = {static_cast<float>(fract(0.0272 * time * d.x)), static_cast<float>(fract(0.0272 * time * d.y)),
                     static_cast<float>(fract(0.09688 * time * d.x)), static_cast<float>(fract(0.09688 * time * d.y))};
    uniforms.wind = {d.x, d.y, theme.windStrength, 1.7f};
    uniforms.cursor = {cursorGround.x, cursorGround.y, 1.15f, cursorStir};
    uniforms.shadowTint = lanes(theme.cloudShadowTint, 0);
    const float3 sun = theme.sunDir;
    uniforms.sunScreen = lanes(normalize(float3{dot(sun, camera.right), dot(sun, camera.up), 0.4f}), 0);
    uniforms.counts = {0, skyLimit, 0, 0};

    std::vector<frame::GlowInstance>& glows = data.glows;
    // An upper bound: a tethered spark adds two glows, its link and its body, and a firefly that
    // does not project adds none.
    glows.reserve(stars.size() + fireflies.size() + 2 * sparks.size() + meteors.size());

    for (const Star& star : stars) {
        const float b = star.born;
        const float a = clamp(b / 0.45f, 0, 1);
        // A star being born flares once before it settles.
        const float M = b < 1 ? 0.9f * std::sin(pi * b) : 0.0f;
        const float w = 0.8f + 0.2f * std::sin(star.twinkle.x) * std::sin(star.twinkle.y + 1);
        // Pull takes light out of the star: at 0.7 only 30% of its own brightness is left. The
        // hover highlight is added separately and is not dimmed by it.
        const float B = M + smoothstep(a) * (w * star.mag * (1 - star.pull) + 0.7f * star.glow);
        glows.push_back({{s * star.pos.x, s * star.pos.y, s * (0.7f + 0.3f * star.mag),
                          s * (2.4f + 1.6f * star.mag) * (1 + 0.9f * star.glow + M)},
                         lanes(star.tint, 1.5f * B),
                         {0, 0, 1, B * (0.1f + 0.12f * star.glow)},
                         {0.99999f, 0.6f * std::max(star.mag - 1.05f, 0.0f) + 0.35f * star.glow + 0.5f * M, 0, 0}});
    }

    for (const Meteor& meteor : meteors) {
        // Rises from zero and falls back to zero at the end of life, brightest halfway. Life
        // divides here, so it must be above zero.
        const float k = std::sin(pi * meteor.age / meteor.life);
        const float v = length(meteor.vel);
        // The tail is never longer than the path flown so far, so it grows out of the starting
        // point. With a view 1000 points high and a speed of 600, it reaches its 150 point cap
        // after a quarter second.
        const float L = std::min(meteor.age * v, 15 * u);
        const float2 back = v > 0 ? -meteor.vel / v : float2{};
        glows.push_back({{s * meteor.head.x, s * meteor.head.y, s, 4 * s},
                         lanes(theme.starColor, 1.4f * k),
                         lanes(s * L * back, 0.25f, 0.25f * k),
                         {0.99999f, 0, 0, 0}});
    }

    std::vector<GrassLight> grass;
    grass.reserve(fireflies.size());
    for (const Firefly& f : fireflies) {
        const std::optional<Camera::Projection> seen = camera.project(f.pos);
        if (!seen) continue;
        const float z = seen->depth;
        // Points per metre at this depth. The two sizes below repeat fireflyLookAt with the scale
        // applied, so a change to one belongs in both, or a spark's size will not match its
        // firefly.
        const float P = size.x * camera.widthFractionPerMetre(z);
        const float c = camera.cocFraction(z) * size.x * s;
        const float bw = s * std::max(0.55f, 0.014f * P);
        const float bh = s * std::max(2.2f, 0.11f * P);
        // Size and blur combine as the root of summed squares: a body of 3 with a blur of 4 gives
        // 5, and with no blur the body size is unchanged.
        const float core = std::sqrt(bw * bw + c * c);
        const float halo = std::sqrt(bh * bh + c * c);
        // Out of focus it spreads into a larger, dimmer disc.
        const float sharp = (s + bw) / (s + core);
        const float focus = std::max(sharp * sharp, 0.12f);
        const float2 at = s * (size * seen->uv);
        glows.push_back({{at.x, at.y, core, halo},
                         lanes(theme.fireflyColor, 1.6f * f.light * focus),
                         {0, 0, 1, 0.3f * f.light},
                         {camera.depthValue(z), 0, smoothstep((c - 1.5f * s) / (3.5f * s)), 0}});
        // The floor keeps a firefly at or below ground level from giving a negative height. Lower
        // fireflies light the grass more strongly: at 0.35 m the strength is half of what it would
        // be at zero height.
        const float h = std::max(f.pos.y - Terrain::height(f.pos.x, f.pos.z), 0.05f);
        const float g = 1.8f * f.light * 0.35f / (h + 0.35f);
        // The weight favours near fireflies, doubling the strength at 5 m and leaving it as it is
        // at 20 m. The strength stored in the spot ignores distance.
        grass.push_back({{f.pos.x, f.pos.z, 1 / (0.28f + 0.55f * h), g}, g * 30 / (z + 10)});
    }
    // Only the eight strongest light the grass; equal weights keep the fireflies' order.
    std::stable_sort(grass.begin(), grass.end(),
                     [](const GrassLight& a, const GrassLight& b) { return a.weight > b.weight; });
    const std::size_t spots = std::min<std::size_t>(grass.size(), 8);
    for (std::size_t i = 0; i < spots; ++i) uniforms.glowSpot[i] = grass[i].spot;
    // The last lane carries how many spots were filled, from 0 to 8.
    uniforms.glowLight = lanes(theme.fireflyGrassLight, static_cast<float>(spots));

    for (const std::shared_ptr<Spark>& shared : sparks) {
        const Spark& spark = *shared;
        float Q = 1.3f * spark.mag + spark.flash;
        bool trails = true;
        if (const auto* held = std::get_if<Spark::Tethered>(&spark.phase)) {
            // The star may be gone by now; the spark is then drawn like a free one, with a trail
            // and full brightness.
            if (const Star* home = star(held->star)) {
                glows.push_back({{s * spark.pos.x, s * spark.pos.y, 0.7f * s, 3 * s},
                                 lanes(spark.tint, 0.1f + 0.55f * home->mag * home->pull),
                                 lanes(s * (home->pos - spark.pos), 0.6f, 0.12f),
                                 {0, 0, 0, 0}});
                Q *= 0.35f + 0.9f * home->pull;
                trails = false;
            }
        }
        const float m = spark.warm;
        const float2 look = spark.fireflyLook.value_or(float2{1.3f, 8});
        const float speed = length(spark.vel);
        // The trail covers 0.045 seconds of travel, so 1000 points per second leaves 45 points, up
        // to the cap.
        const float T = trails ? std::min(0.045f * speed, 12 * u) : 0.0f;
        // Below one point per second the direction is left at zero, which also avoids dividing by
        // a zero speed.
        const float2 direction = speed > 1 ? -spark.vel / speed : float2{};
        // Warm blends the size from the star-like 1.3 and 8 at 0 to the firefly's own look at 1,
        // so a light changes size smoothly on its way between the two.
        glows.push_back({{s * spark.pos.x, s * spark.pos.y, s * (1.3f + m * (look.x - 1.3f)),
                          s * (8 + m * (look.y - 8)) * (1 + 0.5f * spark.flash)},
                         lanes(spark.tint + m * (theme.fireflyColor - spark.tint), Q),
                         lanes(s * T * direction, 0.3f, 0.3f * Q),
                         {0, 0.25f * (1 - m), 0, 0}});
    }
    return data;
}

} // namespace fernlow::scene
