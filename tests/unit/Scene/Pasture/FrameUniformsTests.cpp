/*
 * Works out by hand what the uniforms of a frame should hold and compares them with what frame()
 * returns for a scene set to known values. One shared helper checks the clock lanes, given the
 * time and wind direction that should be driving them: scene time by default, the room's shared
 * time once a room is joined. The remaining tests cover lanes that depend on the theme and the
 * eight cloud-shadow slots. No test steps the scene before calling frame(), so values set on it
 * arrive unadvanced.
 */
#include "Records/FlockRoom.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace fernlow::scene {
namespace {

constexpr float2 wide{1920, 1080};

// Subtracting the floor keeps the result between 0 and the period for negative x too: wrap(-0.25,
// 1) is 0.75, where std::fmod would give -0.25. The snow theme needs this, as its wind has a
// negative x.
double wrap(double x, double period) { return x - period * std::floor(x / period); }

// The clock lanes and the gust phases, worked out in double precision from the scene clock.
void expectClockLanes(const frame::FrameUniforms& u, double c, float2 d) {
    // The wrapping is done in double and only the small remainder becomes a float. Near 1.7e9
    // neighbouring floats lie 128 apart, so narrowing the clock first would make the animation
    // stand still and then jump.
    const double twoPi = 2 * std::numbers::pi;
    EXPECT_FLOAT_EQ(u.time.x, static_cast<float>(wrap(c, 4096)));
    // At c = 5000.25 the product is 60.003, which wraps to 0.003.
    EXPECT_FLOAT_EQ(u.time.y, static_cast<float>(wrap(0.012 * c, 5)));
    EXPECT_FLOAT_EQ(u.time.z, static_cast<float>(wrap(1.1 * c, twoPi)));
    EXPECT_FLOAT_EQ(u.time.w, static_cast<float>(wrap(1.7 * c, twoPi)));
    EXPECT_FLOAT_EQ(u.gust.x, static_cast<float>(wrap(0.0384 * c * d.x, 1)));
    EXPECT_FLOAT_EQ(u.gust.y, static_cast<float>(wrap(0.0384 * c * d.y, 1)));
    EXPECT_FLOAT_EQ(u.gust.z, static_cast<float>(wrap(0.12936 * c * d.x, 1)));
    EXPECT_FLOAT_EQ(u.gust.w, static_cast<float>(wrap(0.12936 * c * d.y, 1)));
}

TEST(SimulationFrameUniforms, GoldenMeadowLanes) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.time = 5000.25;
    scene.setWindStrength(0.7f);
    scene.pointer().setCursorGround({3, -20});
    scene.pointer().setCursorStir(0.4f);
    const frame::FrameUniforms u = scene.frame(2).uniforms;

    EXPECT_EQ(u.viewport, (frame::float4{3840, 2160, 1.0f / 3840, 1.0f / 2160}));
    EXPECT_FLOAT_EQ(u.time.x, 904.25f);
    const float2 d = normalize(float2{0.94f, 0.34f});
    expectClockLanes(u, 5000.25, d);
    EXPECT_EQ(u.wind, (frame::float4{d.x, d.y, 0.7f, 2.4f}));
    EXPECT_EQ(u.cursor, (frame::float4{3, -20, 1.15f, 0.4f}));
    // No snow and no dusk: the snow and low-sun lanes stay empty.
    EXPECT_EQ(u.opening, frame::float4{});
    EXPECT_EQ(u.air, frame::float4{});
    EXPECT_EQ(u.sunRay, frame::float4{});
    EXPECT_EQ(u.snowLens, frame::float4{});
    const Theme& theme = Theme::golden();
    EXPECT_EQ(u.shadowTint, (frame::float4{theme.cloudShadowTint.x, theme.cloudShadowTint.y, theme.cloudShadowTint.z,
                                           theme.cloudShadowStrength}));
    EXPECT_EQ(u.sunScreen.w, 1);
    EXPECT_NEAR(std::hypot(u.sunScreen.x, u.sunScreen.y, u.sunScreen.z), 1, 1e-6);
    EXPECT_EQ(u.lightWarm, (frame::float4{theme.spriteWarm.x, theme.spriteWarm.y, theme.spriteWarm.z, 1}));
    EXPECT_EQ(u.lightCool, (frame::float4{theme.spriteCool.x, theme.spriteCool.y, theme.spriteCool.z, 1}));
    EXPECT_EQ(u.bounce, (frame::float4{theme.spriteBounce.x, theme.spriteBounce.y, theme.spriteBounce.z, 1}));
    // The shadow array has eight slots, so the count stops there however many clouds the sky
    // holds.
    EXPECT_EQ(u.counts.x, static_cast<float>(std::min<std::size_t>(scene.sky().clouds().size(), 8)));
    EXPECT_EQ(u.counts.y, scene.sky().skyLimit());
    // The blade lanes are the compositor's.
    EXPECT_EQ(u.live, frame::float4{});
    EXPECT_EQ(u.breeze, frame::float4{});
}

TEST(SimulationFrameUniforms, FirstSnowBlowsTheOtherWayAndOpensWithItsWind) {
    Simulation scene(wide, Theme::firstSnow(), 3);
    PastureSnow& snow = *scene.snowfall();
    snow.wind().breeze = 0.8f;
    snow.wind().opening = {0.5f, 10, 9, 8};
    snow.wind().airflow = {0.1f, 0.7f, 0.5f, 0.2f};
    scene.setWindStrength(0.5f);
    scene.time = 12.5;
    const frame::FrameData data = scene.frame(1);
    const frame::FrameUniforms& u = data.uniforms;

    // Only the sign of x differs from the golden meadow. At 12.5 seconds gust.x is about -0.451
    // before wrapping and 0.549 after.
    const float2 d = normalize(float2{-0.94f, 0.34f});
    expectClockLanes(u, 12.5, d);
    // Wind strength is scaled by the snow's breeze, 0.5 * 0.8 = 0.4; in the golden meadow it
    // passes through as it is.
    EXPECT_EQ(u.wind, (frame::float4{d.x, d.y, 0.5f * 0.8f, 2.4f}));
    EXPECT_EQ(u.opening, (frame::float4{0.5f, 10, 9, 8}));
    EXPECT_EQ(u.air, (frame::float4{0.1f, 0.7f, 0.5f, 0.2f}));
    const Theme& theme = Theme::firstSnow();
    EXPECT_EQ(u.sunRay, (frame::float4{theme.sunDir.x, theme.sunDir.y, theme.sunDir.z, 0}));
    const Camera& camera = scene.camera;
    EXPECT_EQ(u.snowLens, (frame::float4{camera.tanHalfFovX, camera.tanHalfFovY,
                                         camera.forward.y / -camera.forward.z, camera.position.y}));
    // The factor comes to 0.655 here, so the cloud shadows are weaker than the theme's full
    // strength.
    EXPECT_FLOAT_EQ(u.shadowTint.w, theme.cloudShadowStrength * (0.31f + 0.69f * 0.5f));
    EXPECT_EQ(u.sunScreen.w, 2);
    EXPECT_EQ(u.counts.y, 0);
    EXPECT_EQ(data.underBlades, 0.985f);
}

TEST(SimulationFrameUniforms, DuskCarriesTheLowSunAndTheLightMode) {
    for (const Theme* theme : {&Theme::meadowDusk(), &Theme::snowDusk(), &Theme::noel()}) {
        SCOPED_TRACE(theme->id);
        Simulation scene(wide, *theme, 5);
        const frame::FrameUniforms u = scene.frame(1).uniforms;
        EXPECT_EQ(u.sunRay, (frame::float4{theme->sunDir.x, theme->sunDir.y, theme->sunDir.z, theme->lightMode()}));
        EXPECT_NE(u.snowLens, frame::float4{});
        EXPECT_EQ(u.sunScreen.w, theme->isFirstSnow() ? 2 : 1);
    }
    Simulation golden(wide, Theme::golden(), 5);
    EXPECT_FALSE(golden.frame(1).underBlades);
}

TEST(SimulationFrameUniforms, TheSharedRoomsClockDrivesTheAnimation) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.time = 40;
    // Once a room is set, its shared time replaces scene.time, so the 40 above has no effect on
    // the lanes. time.x becomes 256.5, the remainder of 1700000000.5 divided by 4096.
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    scene.members().setSharedTime(1.7e9 + 0.5);
    const frame::FrameUniforms u = scene.frame(1).uniforms;
    expectClockLanes(u, 1.7e9 + 0.5, normalize(float2{0.94f, 0.34f}));
}

TEST(SimulationFrameUniforms, CloudShadowsOfAHandMadeCloud) {
    Simulation scene(wide, Theme::golden(), 3);
    CloudPuff puff;
    puff.radius = 5;
    // The centre at 960 is the middle of the 1920 view, which makes the shadow's x 0. The last
    // argument, 30, comes back negated as its y.
    Cloud cloud(1, {960, 200}, {puff}, -0.3f, 0.5f, 30);
    cloud.fade = 0.5f;
    scene.sky().clouds() = {cloud};
    const frame::FrameUniforms u = scene.frame(1).uniforms;
    EXPECT_EQ(u.counts.x, 1);
    const float T = scene.camera.tanHalfFovX;
    // Centred on the view, half a width of 0.95 × 30 T × 10 sky units across.
    EXPECT_FLOAT_EQ(u.cloudShadow[0].x, 0);
    EXPECT_EQ(u.cloudShadow[0].y, -30);
    // The lane holds one over the half width, and the lower bound of 1 on that width keeps the
    // lane from exceeding 1. The factors other than T come to about 1.603.
    EXPECT_FLOAT_EQ(u.cloudShadow[0].z, 1 / std::max(0.95f * 30 * T * 10 * 10.8f / 1920, 1.0f));
    EXPECT_FLOAT_EQ(u.cloudShadow[0].w, 25.0f / 90 * 0.5f);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(u.cloudShadow[i], frame::float4{});
    }
}

TEST(SimulationFrameUniforms, CloudShadowsCoverTheFirstEightCloudsOnly) {
    struct Case {
        int clouds;
        float shadows;
    };
    // No clouds, fewer than eight and more than eight: with 11 clouds the last three cast no
    // shadow.
    for (const Case c : {Case{0, 0}, Case{5, 5}, Case{11, 8}}) {
        SCOPED_TRACE(c.clouds);
        Simulation scene(wide, Theme::golden(), 3);
        scene.restyleClouds(c.clouds);
        const frame::FrameUniforms u = scene.frame(1).uniforms;
        EXPECT_EQ(u.counts.x, c.shadows);
        for (int i = 0; i < 8; ++i) {
            if (i < c.clouds) {
                EXPECT_EQ(u.cloudShadow[i].y, -scene.sky().clouds()[static_cast<std::size_t>(i)].lane);
                EXPECT_GT(u.cloudShadow[i].w, 0);
            } else {
                EXPECT_EQ(u.cloudShadow[i], frame::float4{});
            }
        }
    }
}

TEST(SimulationFrameUniforms, InASharedRoomOnlyCloudsNearTheViewCastShadows) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.restyleClouds(3);
    const float u = 10.8f;
    // The margin is 48 * 10.8 = 518.4 points past either edge. The clouds sit one point outside,
    // one point inside and one point outside it, at -519.4, -517.4 and 2439.4.
    scene.sky().clouds()[0].center.x = -48 * u - 1;       // far off the left edge
    scene.sky().clouds()[1].center.x = -48 * u + 1;       // just near enough
    scene.sky().clouds()[2].center.x = 1920 + 48 * u + 1; // far off the right edge
    EXPECT_EQ(scene.frame(1).uniforms.counts.x, 3);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    const frame::FrameUniforms shared = scene.frame(1).uniforms;
    EXPECT_EQ(shared.counts.x, 1);
    // Slots are filled without gaps: the second cloud is the one kept, and it lands in slot 0.
    EXPECT_EQ(shared.cloudShadow[0].y, -scene.sky().clouds()[1].lane);
}

} // namespace
} // namespace fernlow::scene
