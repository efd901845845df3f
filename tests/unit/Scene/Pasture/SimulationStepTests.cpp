/*
 * Drives the scene through step and hearGuests and checks what they change in time, pointer,
 * breeze, sheep and clouds. The step tests place the cursor or a start value first, then step and
 * read the pointer's state, which carries over from one step to the next through the last ground
 * point. The hearGuests tests move the flock out of reach, put chosen sheep back at set distances
 * and hand over one piece of news, so the outcome depends on distance and mode. Where chance plays
 * a part, the scene's generator is copied or its state compared, to pin how many draws were taken.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "Platform/ManualClock.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

constexpr float2 wide{1920, 1080};
// A pointer low over the grass in front of the viewer.
constexpr float2 overGrass{960, 900};

TEST(SimulationStep, SubStepsAreAtMostAFiftieth) {
    Simulation scene(wide, Theme::golden(), 1);
    // A long frame moves the time by 0.05 at most, and what is left of the 0.2 is dropped, as the
    // zero step after it shows.
    scene.step(0.2f);
    // The step is a float and the time a double. 0.05f widened to double is not the same number as
    // 0.05, so the expected value is cast the same way.
    EXPECT_EQ(scene.time, static_cast<double>(0.05f));
    scene.step(0);
    EXPECT_EQ(scene.time, static_cast<double>(0.05f));
    scene.step(0.01f);
    EXPECT_EQ(scene.time, static_cast<double>(0.05f) + static_cast<double>(0.01f));
}

TEST(SimulationStep, PointerRestingOverGrassSettlesTheStir) {
    Simulation scene(wide, Theme::golden(), 1);
    const float dt = 1.0f / 30;
    scene.pointer().setCursor(overGrass);
    scene.pointer().setCursorStir(0.5f);
    // This first step has no earlier ground point, so it just records one. The loop below then
    // measures a pointer at rest.
    scene.step(dt);
    const std::optional<float3> ground = scene.camera.groundPoint(overGrass / wide);
    ASSERT_TRUE(ground);
    // The ground is kept flat, as x and z, without the height.
    EXPECT_EQ(scene.pointer().cursorGround(), (float2{ground->x, ground->z}));
    EXPECT_EQ(scene.pointer().lastCursorGround(), scene.pointer().cursorGround());
    for (int i = 0; i < 3; ++i) {
        const float before = scene.pointer().cursorStir();
        scene.step(dt);
        EXPECT_EQ(scene.pointer().cursorSpeed(), 0);
        // With dt = 1/30 the stir keeps 1 - 2.2 / 30 = 0.9267 of itself a step. Two half steps
        // would keep 0.9633² = 0.9280, so the match shows it settles once for the whole step. The
        // min stops a long step from taking it below zero.
        EXPECT_FLOAT_EQ(scene.pointer().cursorStir(), before * (1 - std::min(2.2f * dt, 1.0f)));
    }
}

TEST(SimulationStep, BriskSweepRaisesTheStirQuickly) {
    Simulation scene(wide, Theme::golden(), 1);
    const float dt = 1.0f / 30;
    scene.pointer().setCursor(overGrass);
    // Needed first, so that cursorGround holds the point from which the earlier position is set
    // back.
    scene.step(dt);
    // The ground point a metre away one step ago: 30 m/s, well above the 9 m/s that counts as full.
    scene.pointer().setLastCursorGround(scene.pointer().cursorGround() - float2{1, 0});
    scene.step(dt);
    EXPECT_NEAR(scene.pointer().cursorSpeed(), 30, 0.01);
    // The stir climbs at 14 a second against the 2.2 at which it settles, so it is quick to rise
    // and slow to fade.
    EXPECT_NEAR(scene.pointer().cursorStir(), 14 * dt, 1e-6); // 46.7 % of the way to 1
}

TEST(SimulationStep, LeavingTheViewForgetsTheLastGroundPoint) {
    Simulation scene(wide, Theme::golden(), 1);
    scene.pointer().setCursor(overGrass);
    scene.step(0.02f);
    const float2 kept = scene.pointer().cursorGround();
    scene.pointer().setCursor(std::nullopt);
    scene.step(0.02f);
    EXPECT_FALSE(scene.pointer().lastCursorGround());
    EXPECT_EQ(scene.pointer().cursorSpeed(), 0);
    // The last point is forgotten but the ground itself keeps its value, so cursorGround alone
    // does not tell whether the pointer is in view.
    EXPECT_EQ(scene.pointer().cursorGround(), kept);
    // Back in the view far away: no jump in speed.
    scene.pointer().setCursor(float2{200, 1000});
    scene.step(0.02f);
    EXPECT_EQ(scene.pointer().cursorSpeed(), 0);
}

TEST(SimulationStep, PointerOverTheSkyResetsTheSnowSweep) {
    Simulation scene(wide, Theme::firstSnow(), 1);
    // A stroke under way low on the screen, partway to its next furrow.
    for (const float2 at : {float2{960, 900}, float2{990, 900}}) {
        scene.sweepSnow(at, *scene.camera.groundPoint(at / wide), 0.02f);
    }
    ASSERT_TRUE(scene.snowfall()->lastStroke());
    ASSERT_GT(scene.snowfall()->travel(), 0);
    scene.pointer().setCursor(float2{960, 20});
    scene.step(0.02f);
    EXPECT_FALSE(scene.snowfall()->lastStroke());
    EXPECT_EQ(scene.snowfall()->travel(), 0);
}

TEST(SimulationStep, ContactBreezeLivesOnePointFiveFiveSeconds) {
    Simulation scene(wide, Theme::golden(), 1);
    scene.setContactBreeze(Simulation::ContactBreeze{{0, -14}, scene.time});
    const double start = scene.time;
    while (scene.time - start < 1.6) {
        scene.step(0.05f);
        // 31 steps of 0.05 land on 1.55 itself, give or take rounding in the added floats. The
        // margin leaves that step unjudged, so the breeze must be there up to 1.50 and gone by
        // 1.60.
        if (scene.time - start <= 1.55 - 1e-6) {
            EXPECT_TRUE(scene.contactBreeze()) << scene.time;
        }
        if (scene.time - start > 1.55 + 1e-6) {
            EXPECT_FALSE(scene.contactBreeze()) << scene.time;
        }
    }
}

TEST(SimulationStep, SharedRoomKeepsTheSharedTime) {
    Simulation scene(wide, Theme::golden(), 1);
    const platform::ManualClock clock(1234.5);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1, clock);
    // The shared time comes from the room's clock, which stands still here, so the 0.02 of the
    // step must not show in it.
    scene.step(0.02f);
    EXPECT_EQ(scene.members().sharedTime(), 1234.5);
    EXPECT_EQ(scene.members().lastSharedTime(), 1234.5);
}

// The desktop files' news, handed to the scene as the guests report them.
class SimulationHearGuests : public ::testing::Test {
protected:
    SimulationHearGuests() : scene(wide, Theme::golden(), 21) {}

    // Sets place and mode only, and the rest stays as the scene was populated. The reference stays
    // valid as long as the flock holds that sheep.
    Sheep& grazingAt(std::size_t index, float2 pos) {
        Sheep& s = *scene.flock().sheep()[index];
        s.pos = pos;
        s.mode = Sheep::Mode::grazing;
        return s;
    }

    Simulation scene;
};

TEST_F(SimulationHearGuests, AFileLiftedNearbyStartlesGrazingSheep) {
    for (auto& s : scene.flock().sheep()) s->pos = {40, -50}; // out of the way
    // The file is lifted at x = 2.5 on the same row: this sheep is 1.5 m away, the far one 6.1 m,
    // which is out of reach, and the walking one 2 m, near enough but not grazing.
    Sheep& near = grazingAt(0, {1, -15});
    Sheep& far = grazingAt(1, {8.6f, -15});
    Sheep& walking = grazingAt(2, {0.5f, -15});
    walking.mode = Sheep::Mode::walking;
    scene.time = 3;

    // A copy of the generator foretells the draw without using up the scene's own. One unit gives
    // a timer from 1.2 to 2.4 s.
    SplitMix64 expected = scene.rng;
    const float timer = 1.2f + 1.2f * expected.unit();
    scene.hearGuests({Guests::Lifted{{2.5f, -15}}});

    EXPECT_EQ(near.mode, Sheep::Mode::alert);
    EXPECT_EQ(near.timer, timer);
    // The look follows the sideways offset: 1.5 m to the right gives 0.5, while the 6 m of the
    // next test is held at 1.
    EXPECT_FLOAT_EQ(near.look, 0.5f);
    EXPECT_EQ(near.noticed, 3);
    EXPECT_EQ(far.mode, Sheep::Mode::grazing);
    EXPECT_EQ(walking.mode, Sheep::Mode::walking);
    // Equal states mean that one draw was taken, so sheep that do not react must use none.
    EXPECT_EQ(scene.rng.state, expected.state);
}

TEST_F(SimulationHearGuests, AFileRestingNearbyMakesGrazingSheepLookUp) {
    for (auto& s : scene.flock().sheep()) s->pos = {40, -50};
    Sheep& near = grazingAt(0, {0, -20});
    Sheep& growing = grazingAt(1, {1, -20});
    // Nearer to the file than the other sheep, 5 m against 6, but not yet fully grown in, so it
    // takes no notice.
    growing.spawn = 0.5f;
    Guests::Mark mark;
    mark.foot = {6, -20};
    scene.hearGuests({Guests::Landed{mark}});
    EXPECT_EQ(near.mode, Sheep::Mode::alert);
    EXPECT_GE(near.timer, 1.5f);
    EXPECT_LT(near.timer, 3.0f);
    EXPECT_EQ(near.look, 1); // clamped
    EXPECT_EQ(growing.mode, Sheep::Mode::grazing);
}

TEST_F(SimulationHearGuests, ALandingInSnowThrowsASpray) {
    // The fixture's golden meadow has no snow layer, so this test needs a scene of its own.
    Simulation snow(wide, Theme::firstSnow(), 21);
    snow.hearGuests({Guests::Landed{Guests::Mark{}}});
    EXPECT_EQ(snow.snowfall()->sprays().size(), 18u);
}

TEST_F(SimulationHearGuests, AGustBlowsNearCloudsAndJoltsNearSheep) {
    Cloud& cloud = scene.sky().clouds()[2];
    const float blownBefore = cloud.blown;
    std::vector<float> velBefore;
    for (const CloudPuff& p : cloud.puffs) velBefore.push_back(p.vel);

    for (auto& s : scene.flock().sheep()) s->pos = {40, -50};
    Sheep& s = grazingAt(0, {0, -16});
    const std::optional<Camera::Projection> seen = scene.camera.project(Terrain::point(0, -16));
    ASSERT_TRUE(seen);
    // Gusts are given in screen points, so the sheep's ground point is projected and scaled up
    // from view fractions.
    const float2 gustAt{seen->uv.x * wide.x, seen->uv.y * wide.y};

    scene.hearGuests({Guests::Gust{{cloud.center.x, 0}, {1, 0}, 0.5f}});
    // A gust of strength 0.5 adds 0.5 × 9 = 4.5 to the drift and changes the speed of each puff by
    // at most 0.5 × 3.5 = 1.75, up or down.
    EXPECT_FLOAT_EQ(cloud.blown, blownBefore + 0.5f * 9);
    for (std::size_t i = 0; i < cloud.puffs.size(); ++i) {
        EXPECT_NE(cloud.puffs[i].vel, velBefore[i]);
        EXPECT_LE(std::fabs(cloud.puffs[i].vel - velBefore[i]), 0.5f * 3.5f + 1e-5f);
    }
    // This gust is far from the sheep on screen: it draws nothing for them.
    EXPECT_EQ(s.mode, Sheep::Mode::grazing);

    scene.hearGuests({Guests::Gust{gustAt, {-0.6f, 0.8f}, 1}});
    EXPECT_EQ(s.mode, Sheep::Mode::alert);
    // The head turns with the gust's sideways part, -0.6 × 1.5 = -0.9. The jolt may go either way,
    // so just its size is checked.
    EXPECT_FLOAT_EQ(s.look, -0.9f);
    EXPECT_GE(std::fabs(s.squashVel), 1.6f);
    EXPECT_LE(std::fabs(s.squashVel), 2.6f);
}

TEST_F(SimulationHearGuests, NewsAboutNothingChangesNothing) {
    const std::uint64_t before = scene.rng.state;
    // A drop into the sky over nothing the scene can hit, and a call from a file that has gone.
    const float2 empty{960, 8};
    // Without this the drop could hit something and the test would no longer be about nothing. The
    // unchanged generator state below shows that neither piece of news took a draw.
    ASSERT_FALSE(scene.hitTest(empty));
    scene.hearGuests({Guests::Sky{empty}, Guests::Curious{Guests::Mark{}}});
    EXPECT_EQ(scene.rng.state, before);
}

} // namespace
} // namespace fernlow::scene
