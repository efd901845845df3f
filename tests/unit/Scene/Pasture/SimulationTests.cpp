/*
 * Checks what a newly built scene holds and what its smaller queries answer. Sky and flock are
 * filled from one seeded generator, clouds first and sheep after, so values are compared with
 * worked-out tables or with a replay of the same draws. An added, removed or reordered draw shifts
 * what follows it. The later tests change public state on a built scene and ask for liveliness,
 * the status line, the clock, the guests or the wind of a nuzzle. Several of these answers depend
 * on whether the scene has joined a room or has snow.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "Platform/ReduceMotionSource.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

constexpr float2 wide{1920, 1080};

// The depth of a ground point along the camera's view.
float depthOf(const Camera& camera, float2 ground) {
    // Measured along the view axis and not as straight distance, which is the measure the
    // placement rule uses for its front band.
    return dot(camera.forward, Terrain::point(ground.x, ground.y) - camera.position);
}

// One expected cloud. `puffs` is the number of puffs, not their shapes.
struct CloudGolden {
    int id;
    float cx, cy, speed, lane, seed;
    std::size_t puffs;
};

// Worked out from the written layout rules with an independent single-precision reference, not by this code.
TEST(SimulationPopulate, GoldenMeadowSkyOfSeedSeven) {
    // Seed, view size and theme all feed the layout, so the table holds for just this combination.
    const Simulation scene(wide, Theme::golden(), 7);
    const std::vector<CloudGolden> golden = {
        {2, 121.816765f, 199.245422f, -0.300194323f, 17.0068893f, 0.557471931f, 7},
        {3, 491.799988f, 237.609467f, -0.349362373f, 44.4775734f, 0.954085648f, 7},
        {4, 755.902832f, 174.854828f, -0.309888601f, 17.0646591f, 0.964476347f, 7},
        {5, 1155.52319f, 170.985092f, -0.227596298f, 48.2002754f, 0.619894743f, 8},
        {6, 1459.20642f, 217.355194f, -0.403527081f, 23.7204456f, 0.802617371f, 8},
        {7, 1710.80603f, 230.146454f, -0.299113929f, 28.0057259f, 0.550634325f, 7},
    };
    ASSERT_EQ(scene.sky().clouds().size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        const Cloud& cloud = scene.sky().clouds()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(cloud.id, golden[i].id);
        // Nine digits are enough to name a float exactly, and the comparison allows 4 units in the
        // last place for rounding in the scene's own arithmetic.
        EXPECT_FLOAT_EQ(cloud.center.x, golden[i].cx);
        EXPECT_FLOAT_EQ(cloud.center.y, golden[i].cy);
        EXPECT_FLOAT_EQ(cloud.speed, golden[i].speed);
        EXPECT_FLOAT_EQ(cloud.lane, golden[i].lane);
        EXPECT_FLOAT_EQ(cloud.seed, golden[i].seed);
        EXPECT_EQ(cloud.puffs.size(), golden[i].puffs);
        EXPECT_EQ(cloud.glow, 0);
        EXPECT_EQ(cloud.fade, 1);
    }
    // The first cloud's puffs: the core, a left wing of two, a right wing of three, one top puff.
    const std::vector<CloudPuff> firstPuffs = {
        {{0, -6.09067249f}, 9.82366562f, 9.82366562f, 9.82366562f, 0, 0.165860534f},
        {{-8.87502003f, -3.8537817f}, 6.58073902f, 6.58073902f, 6.58073902f, 0, -0.731483459f},
        {{-14.3250389f, -3.29203868f}, 4.62381315f, 4.62381315f, 4.62381315f, 0, 0.836039066f},
        {{9.22976112f, -5.41999722f}, 7.78821707f, 7.78821707f, 7.78821707f, 0, -0.347277403f},
        {{16.848074f, -3.79395485f}, 5.79306364f, 5.79306364f, 5.79306364f, 0, -0.786611438f},
        {{22.0419216f, -2.79556966f}, 3.99077511f, 3.99077511f, 3.99077511f, 0, 0.920657992f},
        {{-1.36975276f, -7.64062452f}, 5.5641737f, 5.5641737f, 5.5641737f, 0, 0.942271471f},
    };
    // Only offset, radius and depth are compared. The other values in the rows fill up the
    // initializer.
    for (std::size_t i = 0; i < firstPuffs.size(); ++i) {
        SCOPED_TRACE(i);
        const CloudPuff& puff = scene.sky().clouds()[0].puffs[i];
        EXPECT_FLOAT_EQ(puff.offset.x, firstPuffs[i].offset.x);
        EXPECT_FLOAT_EQ(puff.offset.y, firstPuffs[i].offset.y);
        EXPECT_FLOAT_EQ(puff.radius, firstPuffs[i].radius);
        EXPECT_FLOAT_EQ(puff.depth, firstPuffs[i].depth);
    }
}

TEST(SimulationPopulate, PlainSkyOfAnotherKind) {
    const Simulation scene({1280, 800}, Theme::christmas(), 42);
    // 2.6 × 1.6 rounds to 4 clouds, spread with the narrower jitter and the lower heights.
    const std::vector<CloudGolden> golden = {
        {2, 198.650375f, 144.237305f, -0.312385082f, 46.0991058f, 0.637529135f, 7},
        {3, 460.80365f, 125.277985f, -0.312279403f, 51.5091209f, 0.924392402f, 7},
        {4, 863.509521f, 115.291428f, -0.286441356f, 45.474205f, 0.278904557f, 9},
        {5, 1192.60156f, 153.90564f, -0.372233421f, 31.257082f, 0.680709422f, 9},
    };
    ASSERT_EQ(scene.sky().clouds().size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].center.x, golden[i].cx);
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].center.y, golden[i].cy);
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].speed, golden[i].speed);
        EXPECT_EQ(scene.sky().clouds()[i].puffs.size(), golden[i].puffs);
    }
    // The christmas sky keeps these plain style values, where the golden pasture has 1.36, 0.39
    // and 0.35.
    EXPECT_EQ(scene.sky().style().cloudScale, 1);
    EXPECT_EQ(scene.sky().style().cloudSoftness, 0.24f);
    EXPECT_EQ(scene.sky().style().cloudRagged, 1);
    ASSERT_EQ(scene.flock().sheep().size(), 15u);
    for (const auto& s : scene.flock().sheep()) {
        EXPECT_FALSE(s->skip.lamb);
    }
}

// The first sheep, replayed from the placement rules on the generator as the sky's 218 draws left it.
TEST(SimulationPopulate, FirstFrontSheepFollowsTheSky) {
    const Simulation scene(wide, Theme::golden(), 7);
    // The scene's seed goes into the generator unchanged, so the same draws can be replayed here.
    SplitMix64 rng(7);
    // Skips the sky's share. The count belongs to this seed and size and has to change with any
    // rule that makes the clouds take more or fewer draws.
    for (int i = 0; i < 218; ++i) {
        rng.next();
    }
    // Must have the same aspect and theme as the scene, or the same u and v would land on other
    // ground.
    const Camera camera = Camera::scene(wide.x / wide.y, Theme::golden());
    std::optional<float2> spot;
    while (!spot) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            // A try costs two draws, u and then v, whether or not the point is used, so the replay
            // has to make the rejected tries as well.
            const float u = rng.range(0.05f, 0.95f);
            const float v = rng.range(0.3f, 0.9f);
            const std::optional<float3> p = camera.groundPoint({u, v});
            if (!p) continue;
            const float depth = dot(camera.forward, *p - camera.position);
            // A miss of the front band uses up one of the ten tries.
            if (depth < 12.6f || depth > 16) continue;
            // A point in the band but not far enough to the left ends the round, and the outer
            // loop begins a new one.
            if (p->x <= -3.3f) spot = float2{p->x, p->z};
            break;
        }
    }
    // The heading runs from 0.02 to 3.1215925, which stays 0.02 short of a half turn at either
    // end. Heading, seed and timer must be drawn in this order.
    const float heading = rng.unit() * 3.1015925f + 0.02f;
    const float seed = rng.unit();
    const float timer = rng.range(2, 14);

    ASSERT_FALSE(scene.flock().sheep().empty());
    const Sheep& first = *scene.flock().sheep()[0];
    EXPECT_EQ(first.id, 8); // six clouds took 2 to 7
    EXPECT_EQ(first.pos, *spot);
    EXPECT_EQ(first.heading, heading);
    EXPECT_EQ(first.seed, seed);
    EXPECT_EQ(first.timer, timer);
    // Born long before time 0, so the sheep is fully there from the start, with spawn at 1.
    EXPECT_EQ(first.born, -100);
    EXPECT_EQ(first.spawn, 1);
    EXPECT_FALSE(first.skip.lamb);
}

// Clouds are rounded, 5.6 to 6, but sheep are cut down to whole ones, 24.9 to 24. `front` is how
// many sheep at the head of the list must stand in the nearest band.
TEST(SimulationPopulate, CountsFollowTheAspect) {
    struct Case {
        float2 size;
        std::size_t clouds, sheep, front;
    };
    // 16:9 gives 3.15 × 1.78 = 5.6 clouds and 24.9 sheep; 0.7 gives 2 clouds, raised to 3, and 9.8 sheep, raised to 9.
    for (const Case& c : {Case{wide, 6, 24, 4}, Case{{700, 1000}, 3, 9, 2}}) {
        const Simulation scene(c.size, Theme::golden(), 11);
        SCOPED_TRACE(c.size.x);
        EXPECT_EQ(scene.sky().clouds().size(), c.clouds);
        ASSERT_EQ(scene.flock().sheep().size(), c.sheep);
        for (std::size_t i = 0; i < c.front; ++i) {
            const float depth = depthOf(scene.camera, scene.flock().sheep()[i]->pos);
            EXPECT_GE(depth, 12.6f);
            EXPECT_LE(depth, 16);
        }
        // The wide view has room for the first two to stand apart on either side; the narrow one has not.
        if (c.size.x > c.size.y) {
            EXPECT_LE(scene.flock().sheep()[0]->pos.x, -3.3f);
            EXPECT_GE(scene.flock().sheep()[1]->pos.x, 3.3f);
        }
        for (std::size_t i = 0; i < scene.flock().sheep().size(); ++i) {
            // 24 sheep give lambs at 1, 3 and 5, nine sheep at 1 and 5.
            const bool lamb = i == 1 || i == 5 || (c.sheep > 17 && i == 3);
            EXPECT_EQ(scene.flock().sheep()[i]->skip.lamb, lamb) << i;
            // With j below i each pair is measured once, 24 × 23 / 2 = 276 pairs in the wide view.
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_GE(distance(scene.flock().sheep()[i]->pos, scene.flock().sheep()[j]->pos), 1.6f)
                    << i << " " << j;
            }
        }
    }
}

TEST(SimulationPopulate, SameInputsGiveTheSameMeadowBitForBit) {
    const Simulation a(wide, Theme::meadowDusk(), 99);
    const Simulation b(wide, Theme::meadowDusk(), 99);
    ASSERT_EQ(a.sky().clouds().size(), b.sky().clouds().size());
    for (std::size_t i = 0; i < a.sky().clouds().size(); ++i) {
        EXPECT_EQ(a.sky().clouds()[i].puffs, b.sky().clouds()[i].puffs);
        EXPECT_EQ(a.sky().clouds()[i].center, b.sky().clouds()[i].center);
    }
    ASSERT_EQ(a.flock().sheep().size(), b.flock().sheep().size());
    for (std::size_t i = 0; i < a.flock().sheep().size(); ++i) {
        EXPECT_EQ(a.flock().sheep()[i]->pos, b.flock().sheep()[i]->pos);
        EXPECT_EQ(a.flock().sheep()[i]->heading, b.flock().sheep()[i]->heading);
        EXPECT_EQ(a.flock().sheep()[i]->timer, b.flock().sheep()[i]->timer);
    }
    // Equal states at the end show that both scenes took the same number of draws, beyond the
    // fields compared above.
    EXPECT_EQ(a.rng.state, b.rng.state);
    EXPECT_EQ(a.sky().skyLimit(), b.sky().skyLimit());
    EXPECT_NE(Simulation(wide, Theme::meadowDusk(), 100).sky().clouds()[0].center, a.sky().clouds()[0].center);
}

TEST(SimulationConstruction, PastureStyleAndSkyLimit) {
    const Simulation scene(wide, Theme::golden(), 1);
    EXPECT_EQ(scene.sky().style().cloudScale, 1.36f);
    EXPECT_EQ(scene.sky().style().cloudSoftness, 0.39f);
    EXPECT_EQ(scene.sky().style().cloudRagged, 0.35f);
    // Ground shows somewhere across the width a little below the limit, none above it.
    EXPECT_GT(scene.sky().skyLimit(), 0.2f);
    EXPECT_LT(scene.sky().skyLimit(), 0.97f);
    bool groundBelow = false;
    // 41 rays from edge to edge. None may meet ground at the limit itself, while 0.031 of the
    // view's height lower one hit is enough, since hills and hollows make the horizon uneven.
    for (int i = 0; i <= 40; ++i) {
        const float u = static_cast<float>(i) / 40;
        EXPECT_FALSE(Terrain::raycast(scene.camera.position, scene.camera.ray({u, scene.sky().skyLimit()}), 170)) << u;
        groundBelow |= Terrain::raycast(scene.camera.position, scene.camera.ray({u, scene.sky().skyLimit() + 0.031f}), 170)
                           .has_value();
    }
    EXPECT_TRUE(groundBelow);
    EXPECT_FALSE(scene.snowfall());
    EXPECT_FALSE(scene.eve);
    EXPECT_FALSE(scene.dog);
    EXPECT_TRUE(scene.desktopGuests.flowers);
    // The guests have a generator of their own, seeded with the scene's seed 1 mixed by exclusive
    // or, so their draws leave the scene's sequence alone.
    EXPECT_EQ(scene.desktopGuests.rng.state, 1 ^ Guests::seedMix);
}

TEST(SimulationConstruction, SnowyThemesStartWithTheirWeather) {
    const Simulation snow(wide, Theme::firstSnow(), 5);
    ASSERT_TRUE(snow.snowfall());
    EXPECT_FALSE(snow.eve);
    EXPECT_FALSE(snow.desktopGuests.flowers);
    for (const auto& s : snow.flock().sheep()) {
        // From 0.25 to 0.90 as the seed goes from 0 to 1. That stays below the ceiling of 0.52 +
        // 0.48 × seed up to which snow settles: a seed of 0.5 starts at 0.575 under 0.76.
        EXPECT_FLOAT_EQ(s->dusting, s->seed * 0.65f + 0.25f);
    }

    const Simulation noel(wide, Theme::noel(), 5);
    // This theme has both the eve and the snow, while first snow has the weather alone.
    ASSERT_TRUE(noel.eve);
    ASSERT_TRUE(noel.snowfall());
    EXPECT_EQ(noel.sky().style().cloudScale, 0.76f);
    EXPECT_EQ(noel.flightEpoch, 0);
}

// Each cause of liveliness is switched on by itself and off again before the next, so that a true
// answer has one possible source.
TEST(SimulationLiveliness, CalmWhileSheepOnlyGrazeAndTheSkyDrifts) {
    Simulation scene(wide, Theme::golden(), 3);
    for (int i = 0; i < 30; ++i) scene.step(1.0f / 30);
    EXPECT_FALSE(scene.isLively());
    EXPECT_FALSE(scene.isDragging());

    scene.pointer().setCursorStir(0.04f);
    EXPECT_TRUE(scene.isLively());
    scene.pointer().setCursorStir(0);

    scene.flock().sheep()[0]->spawn = 0.5f;
    EXPECT_TRUE(scene.isLively());
    scene.flock().sheep()[0]->sheltered = true; // tucked away in the bedroom: out of liveliness
    EXPECT_FALSE(scene.isLively());
    scene.flock().sheep()[0]->sheltered = false;
    scene.flock().sheep()[0]->spawn = 1;

    scene.flock().sheep()[1]->mode = Sheep::Mode::fleeing;
    EXPECT_TRUE(scene.isLively());
    // Walking does not count, unlike fleeing.
    scene.flock().sheep()[1]->mode = Sheep::Mode::walking;
    EXPECT_FALSE(scene.isLively());

    // Stays in place, as the dragging check below needs a blob to hold.
    scene.sky().blobs().push_back(std::make_shared<Blob>());
    EXPECT_TRUE(scene.isLively());
    scene.sky().setDragging(scene.sky().blobs().back());
    EXPECT_TRUE(scene.isDragging());
}

TEST(SimulationSummary, StatusLine) {
    Simulation scene(wide, Theme::golden(), 7);
    EXPECT_EQ(scene.summary(), "sheep=24 clouds=6");
    scene.flock().sheep()[2]->mood = circle::CircleMember::Mood::happy;
    scene.flock().sheep()[2]->pace = 0.5f;
    // Picked for the rounding to one decimal: -2.25 is an exact tie in binary and prints as -2.2,
    // while -14.04 becomes -14.0. The second coordinate is shown as z.
    scene.flock().sheep()[2]->pos = {-2.25f, -14.04f};
    scene.flock().sheep()[2]->expressLeft = 3;
    scene.flock().sheep()[2]->asleep = 0.25f;
    scene.flock().sheep()[4]->mood = circle::CircleMember::Mood::tired;
    scene.flock().sheep()[4]->pos = {10, -30.96f};
    scene.flock().sheep()[4]->asleep = 1;
    // Only the two sheep given a mood are listed, in flock order. The tired one had no pace or
    // time left set, so those print as zero.
    EXPECT_EQ(scene.summary(), "sheep=24 clouds=6 moods=[happy:pace=0.50,x=-2.2,z=-14.0,left=3,asleep=0.25 "
                               "tired:pace=0.00,x=10.0,z=-31.0,left=0,asleep=1.00]");
    EXPECT_EQ(scene.population(), 24);
}

TEST(SimulationClock, PastureClockFollowsTheEpochFirst) {
    Simulation scene(wide, Theme::golden(), 7);
    scene.time = 5;
    scene.members().setCircleEpoch(1000);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    // 1000 + 5: the epoch plus the scene's own time wins although a room is set too.
    EXPECT_EQ(scene.circleNow(), 1005);
    scene.members().setCircleEpoch(std::nullopt);
    // Without an epoch the room's clock is used. It may move on between the two readings, hence
    // the wide tolerance.
    EXPECT_NEAR(scene.circleNow(), scene.circle.flock->now(), 1.0);
}

TEST(SimulationGuests, QuietGuestsServeTheSharedRoom) {
    Simulation scene(wide, Theme::golden(), 7);
    EXPECT_EQ(&scene.guests(), &scene.desktopGuests);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    Guests& quiet = scene.guests();
    EXPECT_NE(&quiet, &scene.desktopGuests);
    // The room's guests are made once and handed out again, so the reference above stays good for
    // later calls.
    EXPECT_EQ(&scene.guests(), &quiet);
    // Exclusive or with 0 leaves the constant as it is, so these guests are seeded with 0 and not
    // with the scene's 7.
    EXPECT_EQ(quiet.rng.state, Guests::seedMix);
}

class SimulationNuzzleWind : public ::testing::Test {
protected:
    // The source is shared by the whole program and points at the fixture's own member, so it must
    // be cleared before that member is destroyed. A later test would otherwise read a dead object.
    void TearDown() override { Motion::setSource(nullptr); }
    platform::MemoryReduceMotionSource motion;
};

TEST_F(SimulationNuzzleWind, BreezeOrSprayUnlessMotionIsReduced) {
    Simulation scene(wide, Theme::golden(), 7);
    // A time other than 0 makes sure the breeze's start is taken from the scene and is not just a
    // default.
    scene.time = 2;
    Motion::setSource(&motion);
    motion.set(true);
    scene.nuzzleWind({0, -14});
    EXPECT_FALSE(scene.contactBreeze());

    motion.set(false);
    Motion::setSource(&motion);
    scene.nuzzleWind({0.5f, -14});
    ASSERT_TRUE(scene.contactBreeze());
    EXPECT_EQ(scene.contactBreeze()->center, (float2{0.5f, -14}));
    EXPECT_EQ(scene.contactBreeze()->start, 2);

    // With snow on the ground the nuzzle throws a spray of six grains in place of the breeze.
    Simulation snow(wide, Theme::firstSnow(), 7);
    snow.nuzzleWind({0, -14});
    EXPECT_FALSE(snow.contactBreeze());
    EXPECT_EQ(snow.snowfall()->sprays().size(), 6u);
}

} // namespace
} // namespace fernlow::scene
