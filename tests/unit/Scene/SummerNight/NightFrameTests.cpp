/*
 * Checks how the night scene turns its state into one frame of glows and uniforms. The tests index
 * into the glow list, so its order matters: stars first, a meteor directly after them, fireflies
 * later. Tests with a light in flight clear the fireflies so that its index is known. Positions
 * and sizes are kept in view points and multiplied by the scale passed to frame.
 */
#include "unit/Scene/SummerNight/NightSupport.h"

#include "Frame/FrameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace fernlow::scene {
namespace {

using testing::night;
using Spark = NightSimulation::Spark;

float s3(float x) {
    // Smoothstep, flat at both ends; the clamp holds inputs past 1 at 1. For 0.2 ÷ 0.45 = 0.444 it
    // gives 0.198 × 2.111 = 0.417.
    const float c = std::clamp(x, 0.0f, 1.0f);
    return c * c * (3 - 2 * c);
}

// Every star, meteor, firefly and light in flight is one glow of a single pass; nothing else is drawn.
TEST(NightFrame, AFrameIsOneListOfGlowsOverTheBakedNight) {
    auto scene = night();
    scene->step(1.0f / 30);
    // Making a frame must not use up random numbers, or the number of frames drawn would change
    // how the simulation goes on.
    const std::uint64_t rng = scene->rng.state;
    const frame::FrameData data = scene->frame(2);
    EXPECT_EQ(scene->rng.state, rng);
    EXPECT_EQ(data.glows.size(), scene->stars.size() + scene->fireflies.size());
    EXPECT_EQ(data.skyGlows, 0);
    EXPECT_EQ(data.fieldGlows, 0);
    EXPECT_EQ(data.skySprites, 0);
    EXPECT_TRUE(data.sprites.empty() && data.sheep.empty() && data.clouds.empty() && data.puffs.empty());
    const frame::FrameUniforms& u = data.uniforms;
    // At scale 2, 2560 pixels mean a view 1280 points wide, and 1/1600 one that is 800 points
    // high.
    EXPECT_EQ(u.viewport.x, 2560);
    EXPECT_EQ(u.viewport.w, 1.0f / 1600);
    EXPECT_EQ(u.counts.y, scene->skyLimit);
    EXPECT_EQ(u.wind.z, Theme::night().windStrength);
    EXPECT_EQ(u.wind.w, 1.7f);
    EXPECT_EQ(u.cursor.z, 1.15f);
    EXPECT_EQ(u.shadowTint.w, 0);
    EXPECT_NEAR(std::hypot(u.sunScreen.x, u.sunScreen.y, u.sunScreen.z), 1, 1e-5f);
    EXPECT_EQ(u.lightWarm.w, 1);
    // Stars first, in their order, at the far depth.
    for (std::size_t i = 0; i < scene->stars.size(); ++i) {
        EXPECT_EQ(data.glows[i].pos.x, 2 * scene->stars[i].pos.x);
        EXPECT_EQ(data.glows[i].shape.x, 0.99999f);
    }
}

TEST(NightFrame, AStarBeingBornFlaresAndAPulledOneDims) {
    auto scene = night();
    NightSimulation::Star& star = scene->stars[0];
    star.twinkle = {std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2 - 1}; // twinkle factor 1
    struct Case {
        float born, pull, brightness;
    };
    const float mag = star.mag;
    // At born 0.5 the star has its full mag, since 0.5 ÷ 0.45 is clamped to 1, plus the flare's
    // peak of 0.9. At born 0.2 the flare is 0.9 × 0.588 = 0.53 and the star has 0.417 of its mag.
    // A pull of 0.7 leaves 1 − 0.7 = 0.3 of it.
    for (const Case& c : {Case{1, 0, mag}, Case{0.5f, 0, 0.9f + mag}, Case{1, 0.7f, 0.3f * mag},
                          Case{0.2f, 0, 0.9f * std::sin(std::numbers::pi_v<float> * 0.2f) + s3(0.2f / 0.45f) * mag}}) {
        star.born = c.born;
        star.pull = c.pull;
        const frame::GlowInstance g = scene->frame(1).glows[0];
        EXPECT_NEAR(g.color.w, 1.5f * c.brightness, 1e-4f) << c.born << " " << c.pull;
    }
}

TEST(NightFrame, FirefliesGlowByTheirFocusAndLightTheGrass) {
    auto scene = night();
    for (auto& f : scene->fireflies) f.light = 1;
    const frame::FrameData data = scene->frame(1);
    const std::size_t first = scene->stars.size();
    EXPECT_EQ(data.uniforms.glowLight.w, 8) << "only the eight strongest light the grass";
    EXPECT_EQ(data.uniforms.glowLight.x, Theme::night().fireflyGrassLight.x);
    float lastWeight = INFINITY;
    for (int i = 0; i < 8; ++i) {
        const frame::float4 spot = data.uniforms.glowSpot[i];
        EXPECT_GT(spot.w, 0);
        EXPECT_GT(spot.z, 0);
        // Find the firefly this spot came from and check the order by weight.
        for (std::size_t k = 0; k < scene->fireflies.size(); ++k) {
            const auto& f = scene->fireflies[k];
            // The spot holds the firefly's x and z unchanged, with z in the y slot, so an exact
            // comparison finds its owner.
            if (f.pos.x == spot.x && f.pos.z == spot.y) {
                // The ranking weight is the spot's strength times 30 ÷ (depth + 10). The two are
                // equal at depth 20; at the same strength, a nearer firefly ranks higher.
                const float weight = spot.w * 30 / (scene->camera.project(f.pos)->depth + 10);
                EXPECT_LE(weight, lastWeight);
                lastWeight = weight;
            }
        }
    }
    for (std::size_t k = 0; k < scene->fireflies.size(); ++k) {
        const frame::GlowInstance& g = data.glows[first + k];
        // Blur may dim a firefly to 0.12 of the full 1.6 at most, which makes 0.192 the floor.
        EXPECT_GE(g.color.w, 1.6f * 0.12f - 1e-6f);
        EXPECT_LE(g.color.w, 1.6f + 1e-6f);
        EXPECT_GE(g.pos.w, g.pos.z) << "the halo holds the core";
        EXPECT_GT(g.shape.x, 0.9f);
        EXPECT_LT(g.shape.x, 1);
    }

    // Far out of focus: a large, dim disc, never below 0.12 of full.
    NightSimulation::Firefly& near = scene->fireflies[0];
    near.pos = scene->camera.position + scene->camera.forward * 3.3f;
    const frame::GlowInstance blurred = scene->frame(1).glows[first];
    // cocFraction gives the blur as a share of the view's width. Times size.x it is in points, the
    // unit of pos.z at scale 1.
    const float c = scene->camera.cocFraction(3.3f) * scene->size.x;
    EXPECT_GT(blurred.pos.z, c);
    EXPECT_GE(blurred.color.w, 1.6f * 0.12f - 1e-6f);
    EXPECT_LT(blurred.color.w, 1.6f);
    EXPECT_GT(blurred.shape.z, 0);

    scene->fireflies.clear();
    const frame::FrameData dark = scene->frame(1);
    EXPECT_EQ(dark.uniforms.glowLight.w, 0);
    EXPECT_EQ(dark.uniforms.glowSpot[0], frame::float4{});
}

TEST(NightFrame, ALightInFlightTakesTheLookOfWhatItBecomes) {
    auto scene = night();
    scene->fireflies.clear();
    scene->stars.clear();
    auto spark = std::make_shared<Spark>();
    spark->phase = Spark::Settling{};
    spark->pos = {300, 200};
    spark->mag = 1;
    spark->tint = {0.5f, 0.6f, 1};
    spark->fireflyLook = float2{2, 12};
    scene->sparks.push_back(spark);
    struct Case {
        float warm;
        float core, halo;
        frame::float4 colour;
    };
    const float3 fly = Theme::night().fireflyColor;
    // warm blends the two looks. 0 is the star's, with core 1.3, halo 8 and its own tint; 1 is the
    // firefly's, with the 2 and 12 of fireflyLook and the theme's colour. Scale 2 doubles the
    // sizes, to 2.6 and 16, then 4 and 24.
    for (const Case& c : {Case{0, 1.3f, 8, {0.5f, 0.6f, 1, 1.3f}}, Case{1, 2, 12, {fly.x, fly.y, fly.z, 1.3f}}}) {
        spark->warm = c.warm;
        const frame::FrameData data = scene->frame(2);
        ASSERT_EQ(data.glows.size(), 1u);
        EXPECT_FLOAT_EQ(data.glows[0].pos.z, 2 * c.core);
        EXPECT_FLOAT_EQ(data.glows[0].pos.w, 2 * c.halo);
        EXPECT_NEAR(data.glows[0].color.x, c.colour.x, 1e-6f);
        EXPECT_NEAR(data.glows[0].color.y, c.colour.y, 1e-6f);
        EXPECT_NEAR(data.glows[0].color.z, c.colour.z, 1e-6f);
        EXPECT_FLOAT_EQ(data.glows[0].color.w, c.colour.w);
        EXPECT_EQ(data.glows[0].shape.y, 0.25f * (1 - c.warm));
    }

    // Moving fast, it trails behind itself.
    spark->vel = {400, 0};
    const frame::GlowInstance moving = scene->frame(1).glows[0];
    // The tail covers 0.045 seconds of travel, here 18 points, and points against the velocity.
    EXPECT_FLOAT_EQ(moving.tail.x, -0.045f * 400);
    EXPECT_EQ(moving.tail.y, 0);
}

TEST(NightFrame, AHeldLightIsTetheredToItsStarWithoutATrail) {
    auto scene = night();
    scene->fireflies.clear();
    // A copy, so that the press and the drag both start from the position before the pull. The
    // star is read again after the steps for its current values.
    const NightSimulation::Star star = scene->stars[0];
    ASSERT_TRUE(scene->pointerDown(star.pos));
    scene->pointerDragged(star.pos + float2{30, 0});
    for (int i = 0; i < 10; ++i) scene->step(1.0f / 60);
    const NightSimulation::Star& held = scene->stars[0];
    ASSERT_GT(held.pull, 0);
    const frame::FrameData data = scene->frame(1);
    // The two extra glows are the tether and, after it, the light itself.
    ASSERT_EQ(data.glows.size(), scene->stars.size() + 2);
    const frame::GlowInstance& tether = data.glows[scene->stars.size()];
    const frame::GlowInstance& light = data.glows[scene->stars.size() + 1];
    const Spark& spark = *scene->dragging;
    EXPECT_FLOAT_EQ(tether.tail.x, held.pos.x - spark.pos.x);
    EXPECT_NEAR(tether.color.w, 0.1f + 0.55f * held.mag * held.pull, 1e-6f);
    EXPECT_NEAR(light.color.w, (1.3f * spark.mag + spark.flash) * (0.35f + 0.9f * held.pull), 1e-5f);
    EXPECT_EQ(light.tail.x, 0);
    EXPECT_EQ(light.tail.y, 0);
}

TEST(NightFrame, AShootingStarStreaksBackAlongItsPath) {
    auto scene = night();
    scene->meteors.push_back({{600, 100}, {300, 200}, 0.2f, 0.8f});
    const frame::FrameData data = scene->frame(1);
    const frame::GlowInstance& m = data.glows[scene->stars.size()];
    const float v = std::hypot(300.0f, 200.0f);
    // 0.2 seconds at speed 360.6 make 72.1, below the limit of 8 × 15 = 120, so the tail is (−60,
    // −40), the whole path flown so far. At this speed the limit takes over after 0.33 seconds.
    const float L = std::min(0.2f * v, 8.0f * 15);
    EXPECT_NEAR(m.tail.x, -L * 300 / v, 1e-3f);
    EXPECT_NEAR(m.tail.y, -L * 200 / v, 1e-3f);
    // An age of 0.2 in a life of 0.8 is a quarter of the way, so the brightness is 1.4 × sin(π/4)
    // = 0.99.
    EXPECT_NEAR(m.color.w, 1.4f * std::sin(std::numbers::pi_v<float> * 0.25f), 1e-5f);
}

} // namespace
} // namespace fernlow::scene
