/*
 * Checks how snow in a pasture scene answers strokes, wind and sheep, by setting state by hand,
 * running sweepSnow, advanceSnow or a whole step, and reading back the scene's PastureSnow.
 * Strokes go in as pairs of samples, because a furrow needs a length measured from an earlier
 * point. The sheep tests write to one shared sheep between calls, so the order of those writes and
 * calls is part of what is tested. Expected numbers rest on a 1920 by 1080 view and the fixed seed
 * 5. Lists with a cap are filled by hand first, so that one more stroke or hoof print shows which
 * entries give way.
 */
#include "Records/FlockRoom.h"
#include "SceneBase/Terrain.h"
#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Pasture/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fernlow::scene {
namespace {

using testing::spritesOfShape;

constexpr float2 wide{1920, 1080};
constexpr float dt = 1.0f / 30;

// The theme must be one that brings snow, since the tests dereference snowfall() straight away.
// The fixed seed keeps the meadow the same from run to run.
std::unique_ptr<Simulation> snowyMeadow(const Theme& theme = Theme::firstSnow()) {
    auto scene = std::make_unique<Simulation>(wide, theme, 5);
    scene->sky().clouds().clear();
    return scene;
}

// A point low on the screen whose ground has the given cover of grass (0 deep snow, 1 bare grass), searched
// left to right along a row.
std::optional<float2> spotWithGrass(const Simulation& scene, float y, bool bare) {
    // The margin of 260 leaves room for strokes that end at the spot: the longest sideways one
    // begins 200 points to its left, so at x = 60 or more, still on the screen.
    for (float x = 260; x < wide.x - 260; x += 10) {
        const auto ground = scene.camera.groundPoint(float2{x, y} / wide);
        // groundPoint takes the position as a fraction of the view and is empty where the ray
        // meets no ground, so such columns are passed over.
        if (!ground) {
            continue;
        }
        const float grass = Terrain::exposedGrass(*ground);
        // Partly covered ground is turned down for both kinds. Deep snow must have no exposed
        // grass at all, which lets a test expect a furrow strength of exactly 1.
        if (bare ? grass >= 0.995f : grass <= 0.0f) {
            return float2{x, y};
        }
    }
    // Callers must assert that a spot was found before they dereference it.
    return std::nullopt;
}

// Dereferences without a check, so the point must lie over ground.
float3 groundUnder(const Simulation& scene, float2 point) { return *scene.camera.groundPoint(point / wide); }

// Two samples of one stroke, `by` points apart, ending at `to`.
void stroke(Simulation& scene, float2 to, float2 by) {
    // On a fresh scene the first sample just gives the second something to measure from. With `by`
    // = {30, 0} the stroke moves 30 points in 1/30 s, or 900 points a second.
    const float2 from = to - by;
    scene.sweepSnow(from, groundUnder(scene, from), dt);
    scene.sweepSnow(to, groundUnder(scene, to), dt);
}

// A lone grazing sheep 15 m out, whose prints and dusting the tests follow.
std::shared_ptr<Sheep> loneSheep(Simulation& scene) {
    scene.flock().sheep().clear();
    // The flock and the caller share this one object, so what a test writes through the returned
    // pointer is what the next advanceSnow sees, and the other way round.
    auto s = std::make_shared<Sheep>(500, float2{1, -15}, 0.4f, 0.5f, 3, -100, false);
    scene.flock().add(s);
    return s;
}

TEST(SimulationSnowSweep, ABriskStrokeThroughDeepSnowLeavesFurrowsAndPowder) {
    const auto scene = snowyMeadow();
    const auto spot = spotWithGrass(*scene, 900, false);
    ASSERT_TRUE(spot);
    stroke(*scene, *spot, {30, 0});
    const PastureSnow& snow = *scene->snowfall();
    // k = (900 / 1080 - 0.4) × 2.1 = 0.91; furrows every 0.012 × 1080 × 0.91 = 11.79 points.
    const float spacing = 0.012f * 1080 * clamp((900.0f / 1080 - 0.4f) * 2.1f, 0.38f, 1);
    ASSERT_EQ(snow.wake().size(), 2u);
    // Two furrows use up 2 × 11.79 = 23.59 of the 30 points. The other 6.41 stay in travel and
    // count towards the next furrow.
    EXPECT_NEAR(snow.travel(), 30 - 2 * spacing, 1e-4);
    EXPECT_EQ(snow.lastStroke(), *spot);
    // Furrows are set back from the end of the stroke: the first by 0.12 / 2 of its length, 1.8
    // points, the second by 1.12 / 2, 16.8 points. Within one step the nearest to the pointer
    // therefore comes first.
    EXPECT_FLOAT_EQ(snow.wake()[0].point.x, spot->x - 30 * 0.12f / 2);
    EXPECT_FLOAT_EQ(snow.wake()[1].point.x, spot->x - 30 * 1.12f / 2);
    EXPECT_EQ(snow.wake()[0].direction, 0);
    EXPECT_EQ(snow.wake()[0].strength, 1); // deep snow, fast
    EXPECT_EQ(snow.crystals().size(), 6u); // three throws a furrow in a strong sweep
}

// 200 points hold 200 / 11.79 = 16.96 spacings, so 16 are passed but five furrows are made. Travel
// keeps just the part beyond the last whole spacing, 200 - 16 × 11.79 = 11.30, so the eleven
// furrows over the cap are not made up for later.
TEST(SimulationSnowSweep, AtMostFiveFurrowsAStepAndTheRestCarriesOver) {
    const auto scene = snowyMeadow();
    const auto spot = spotWithGrass(*scene, 900, false);
    ASSERT_TRUE(spot);
    stroke(*scene, *spot, {200, 0});
    const float spacing = 0.012f * 1080 * clamp((900.0f / 1080 - 0.4f) * 2.1f, 0.38f, 1);
    EXPECT_EQ(scene->snowfall()->wake().size(), 5u);
    EXPECT_NEAR(scene->snowfall()->travel(), std::fmod(200.0f, spacing), 1e-3);
}

TEST(SimulationSnowSweep, TheOldestFurrowGivesWayAndPowderStopsAtItsCap) {
    const auto scene = snowyMeadow();
    PastureSnow& snow = *scene->snowfall();
    for (int i = 0; i < 32; ++i) {
        // The last value is the age, rising from 0 to 0.31, so the age at the front tells how many
        // old entries were removed. Nothing ages here, as advanceSnow is not called.
        snow.wake().push_back({{0, 0}, 0, 1, 0.5f, static_cast<float>(i) / 100});
    }
    PastureSnow::Spray powder;
    // The grains in crystals() are of type Spray, while the falling flakes in air() are of type
    // Crystal.
    powder.life = 1;
    snow.crystals().assign(64, powder);
    const auto spot = spotWithGrass(*scene, 900, false);
    ASSERT_TRUE(spot);
    stroke(*scene, *spot, {30, 0});
    ASSERT_EQ(snow.wake().size(), 32u);
    // 32 furrows and two new ones make 34, so those aged 0 and 0.01 leave and 0.02 comes to the
    // front. New furrows join at the back with age 0.
    EXPECT_EQ(snow.wake()[0].age, 0.02f); // the first two gave way
    EXPECT_EQ(snow.wake().back().age, 0);
    EXPECT_EQ(snow.crystals().size(), 64u);
}

// No furrow where the stroke breaks: high on the screen, over far ground, while dragging, in a jump, over bare grass.
TEST(SimulationSnowSweep, WhereAStrokeLeavesNoFurrow) {
    {
        SCOPED_TRACE("high on the screen");
        const auto scene = snowyMeadow();
        const float2 high{960, 0.44f * 1080};
        const auto ground = scene->camera.groundPoint(high / wide);
        // sweepSnow needs a ground point, so the case can be tried only if the ray at this height,
        // 475.2 points down, meets the ground.
        if (ground) {
            // A stroke under way through deep snow, then the pointer goes up the screen.
            const auto spot = spotWithGrass(*scene, 900, false);
            ASSERT_TRUE(spot);
            stroke(*scene, *spot, {30, 0});
            ASSERT_TRUE(scene->snowfall()->lastStroke());
            ASSERT_GT(scene->snowfall()->travel(), 0);
            // Clears the furrows of the setup stroke, so that the check after this block sees just
            // what the high sample adds.
            scene->snowfall()->wake().clear();
            scene->sweepSnow(high, *ground, dt);
            // A break of this kind forgets both the last point and the travel, so the next sample
            // begins a new stroke with no length carried over.
            EXPECT_FALSE(scene->snowfall()->lastStroke());
            EXPECT_EQ(scene->snowfall()->travel(), 0);
        }
        EXPECT_TRUE(scene->snowfall()->wake().empty());
    }
    {
        SCOPED_TRACE("dragging a piece");
        const auto scene = snowyMeadow();
        // The dragged piece is enough to hold the sweep back. Neither sample is remembered, unlike
        // the jump and the bare grass below, where the last point still follows the pointer.
        scene->sky().setDragging(std::make_shared<Blob>(float2{900, 300}, 3, 0, float2{0, 0}, 0, 0.5f));
        const auto spot = spotWithGrass(*scene, 900, false);
        ASSERT_TRUE(spot);
        stroke(*scene, *spot, {30, 0});
        EXPECT_TRUE(scene->snowfall()->wake().empty());
        EXPECT_FALSE(scene->snowfall()->lastStroke());
    }
    {
        SCOPED_TRACE("a jump");
        const auto scene = snowyMeadow();
        // The row is lower than in the other cases because the stroke starts 0.23 × 1080 = 248.4
        // points higher up, at y = 751.6, and that start must still lie over ground.
        const auto spot = spotWithGrass(*scene, 1000, false);
        ASSERT_TRUE(spot);
        // 248.4 points between two samples count as a jump, while the 200 points of the capped
        // stroke above are still followed.
        stroke(*scene, *spot, {0, 0.23f * 1080});
        EXPECT_TRUE(scene->snowfall()->wake().empty());
        EXPECT_EQ(scene->snowfall()->travel(), 0);
        // The stroke starts afresh from the landing point, so a further sample is measured from
        // there and not across the gap.
        EXPECT_EQ(scene->snowfall()->lastStroke(), *spot);
    }
    {
        SCOPED_TRACE("bare grass");
        const auto scene = snowyMeadow();
        const auto spot = spotWithGrass(*scene, 700, true);
        ASSERT_TRUE(spot);
        stroke(*scene, *spot, {30, 0});
        EXPECT_TRUE(scene->snowfall()->wake().empty());
        // Bare grass takes no furrow but does not end the stroke: the last point moves on, ready
        // for snow farther along.
        EXPECT_EQ(scene->snowfall()->lastStroke(), *spot);
    }
}

TEST(SimulationSnowSweep, ThePointerSweepsThroughTheStep) {
    const auto scene = snowyMeadow();
    const auto spot = spotWithGrass(*scene, 900, false);
    ASSERT_TRUE(spot);
    for (int i = 0; i < 6; ++i) {
        // 12 points a step is just over the 11.79 points between furrows on this row, and the five
        // moves after the first position add up to 60 points. Here step itself finds the ground
        // under the cursor and does the sweeping.
        scene->pointer().setCursor(*spot + float2{12.0f * static_cast<float>(i), 0});
        scene->step(dt);
    }
    EXPECT_FALSE(scene->snowfall()->wake().empty());
    EXPECT_FALSE(spritesOfShape(scene->frame(2), 18).empty());
    // Over the sky the stroke ends.
    scene->pointer().setCursor(float2{960, 20});
    scene->step(dt);
    EXPECT_FALSE(scene->snowfall()->lastStroke());
}

TEST(SimulationSnowWind, TheWindAtTheStartOfItsClock) {
    const auto scene = snowyMeadow();
    PastureSnow& snow = *scene->snowfall();
    // A step of zero works out the wind without moving the clock, which in a new scene stands at
    // 0.
    scene->advanceSnow(0);
    EXPECT_EQ(snow.wind().clock, 0);
    // No gust yet (u = 14), no swell; only the slow wave w = 0.5 + 0.5 sin 0.5 blows.
    const double w = 0.5 + 0.5 * std::sin(0.5);
    EXPECT_FLOAT_EQ(snow.wind().opening.x, 0);
    EXPECT_FLOAT_EQ(snow.wind().opening.y, 18 * 1.12f);
    EXPECT_FLOAT_EQ(snow.wind().opening.z, 10);
    EXPECT_EQ(snow.wind().opening.w, 8);
    EXPECT_FLOAT_EQ(snow.wind().airflow.x, 0);
    EXPECT_FLOAT_EQ(snow.wind().airflow.y, static_cast<float>(0.75 - 0.32 * w));
    EXPECT_FLOAT_EQ(snow.wind().airflow.z, static_cast<float>(0.35 + 0.26 * w));
    EXPECT_FLOAT_EQ(snow.wind().airflow.w, 0);
    EXPECT_FLOAT_EQ(snow.wind().breeze, static_cast<float>(0.29 + 0.12 * w));
}

TEST(SimulationSnowWind, MembersOfOneRoomFeelTheSameWind) {
    const auto room = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    const auto a = snowyMeadow();
    const auto b = snowyMeadow(Theme::snowDusk());
    for (Simulation* scene : {a.get(), b.get()}) {
        scene->circle.flock = room;
        // A float near 1.7e9 moves in steps of 128, so the exact match on the clock below also
        // shows that the shared time is kept in double.
        scene->members().setSharedTime(1.7e9 + 33.5);
    }
    // Local times far apart, and different themes, must have no effect once both scenes are in a
    // room.
    a->time = 10;
    b->time = 400;
    a->advanceSnow(dt);
    b->advanceSnow(dt);
    // The clock is the shared time as it stands, with no dt added.
    EXPECT_EQ(a->snowfall()->wind().clock, 1.7e9 + 33.5);
    EXPECT_EQ(a->snowfall()->wind().opening, b->snowfall()->wind().opening);
    EXPECT_EQ(a->snowfall()->wind().airflow, b->snowfall()->wind().airflow);
    EXPECT_EQ(a->snowfall()->wind().breeze, b->snowfall()->wind().breeze);
}

TEST(SimulationSnowWind, FurrowsGrainsAndPrintsRunOut) {
    const auto scene = snowyMeadow();
    PastureSnow& snow = *scene->snowfall();
    snow.wake().push_back({{0, 0}, 0, 1, 1, 0.70f});
    snow.wake().push_back({{0, 0}, 0, 1, 1, 0.60f});
    PastureSnow::Spray grain;
    grain.p = {100, 100};
    grain.v = {10, -20};
    grain.gravity = 40;
    grain.life = 0.5f;
    snow.sprays().push_back(grain);
    grain.age = 0.48f;
    // push_back copies the grain, so the new age belongs to this second one alone.
    snow.sprays().push_back(grain);
    snow.prints().push_back({{5, 5}, 3, 10, 9.97f});
    snow.prints().push_back({{5, 5}, 3, 10, 1});
    scene->advanceSnow(0.05f);
    ASSERT_EQ(snow.wake().size(), 1u);
    EXPECT_FLOAT_EQ(snow.wake()[0].age, 0.65f);
    ASSERT_EQ(snow.sprays().size(), 1u);
    // The speed gains its gravity first, then carries the grain.
    EXPECT_FLOAT_EQ(snow.sprays()[0].v.y, -18);
    EXPECT_FLOAT_EQ(snow.sprays()[0].p.x, 100.5f);
    EXPECT_FLOAT_EQ(snow.sprays()[0].p.y, 100 - 0.9f);
    ASSERT_EQ(snow.prints().size(), 1u);
    EXPECT_FLOAT_EQ(snow.prints()[0].age, 1.05f);
}

TEST(SimulationSnowWind, ACrystalThatLandsStartsAgainAtTheTop) {
    const auto scene = snowyMeadow();
    PastureSnow& snow = *scene->snowfall();
    PastureSnow::Crystal crystal;
    crystal.speed = 100;
    crystal.radius = 1;
    crystal.alpha = 1;
    std::vector<PastureSnow::Crystal> air(2, crystal);
    // The first flake hangs 0.1 above its floor and lands in this step. The second is 9.5 past the
    // right edge with its floor far below, so it wraps sideways without landing.
    air[0].p = {500, 299.9f};
    air[0].floor = 300;
    air[1].p = {wide.x + 9.5f, 100};
    air[1].floor = 1000;
    snow.fillAir(air, 2);
    // Read after fillAir, so that a change below comes from the step, where the landed flake is
    // given a new place.
    const std::uint64_t state = snow.rng().state;
    scene->advanceSnow(0.05f);
    EXPECT_EQ(snow.air()[0].p.y, -10);
    EXPECT_GE(snow.air()[0].p.x, 0);
    EXPECT_NE(snow.rng().state, state);
    EXPECT_GT(snow.air()[1].p.y, 100);
    EXPECT_EQ(snow.air()[1].p.x, -9); // past the right edge it comes back in on the left
}

TEST(SimulationSnowDusting, AGrazingHopShakesTheSnowOffAndAFleeingOneKeepsIt) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    PastureSnow& snow = *scene->snowfall();
    s->dusting = 0.5f;
    s->hop = 0.1f;
    scene->advanceSnow(dt);
    EXPECT_EQ(s->dusting, 0);
    EXPECT_EQ(snow.sprays().size(), 14u);

    snow.sprays().clear();
    s->dusting = 0.5f;
    s->hop = 0;
    // A step on the ground comes between the hops, so that the next one counts as a new hop, with
    // its own cause.
    scene->advanceSnow(dt);
    s->mode = Sheep::Mode::fleeing;
    s->hop = 0.1f;
    scene->advanceSnow(dt);
    EXPECT_TRUE(s->hopFromSweep);
    // The hop goes on after the flight ends, still counting as the flight's.
    s->mode = Sheep::Mode::grazing;
    scene->advanceSnow(dt);
    EXPECT_TRUE(s->hopFromSweep);
    // The snow keeps settling during the flight's hop, which lifts the dusting a little over 0.5.
    EXPECT_GT(s->dusting, 0.5f);
    EXPECT_TRUE(snow.sprays().empty());

    // A thin dusting is shaken off without a spray.
    s->hop = 0;
    scene->advanceSnow(dt);
    s->dusting = 0.1f;
    // Popping shakes the snow off even with no hop. A dusting of 0.1 is too thin for a spray,
    // where 0.5 threw 14 grains.
    s->popping = true;
    scene->advanceSnow(dt);
    EXPECT_EQ(s->dusting, 0);
    EXPECT_TRUE(snow.sprays().empty());
}

TEST(SimulationSnowDusting, SnowSettlesUpToEachSheepsOwnCeiling) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    s->dusting = 0.1f;
    scene->advanceSnow(0.05f);
    EXPECT_FLOAT_EQ(s->dusting, 0.1f + 0.026f * 0.05f);
    // The ceiling for this sheep is 0.52 + 0.48 × 0.5 = 0.76. Adding 0.026 × 0.05 = 0.0013 to
    // 0.759 would give 0.7603, so the value is held at 0.76.
    s->dusting = 0.759f;
    scene->advanceSnow(0.05f);
    EXPECT_FLOAT_EQ(s->dusting, 0.52f + 0.48f * 0.5f);
    // A sheep that is not fully there yet, with spawn below 1, carries no snow.
    s->spawn = 0.5f;
    scene->advanceSnow(0.05f);
    EXPECT_EQ(s->dusting, 0);
}

// A sheep walking over the snow leaves a pair of prints every 0.34 m; carried farther than 1.5 m it starts afresh.
TEST(SimulationSnowPrints, AWalkingSheepLeavesPairsOfHoofPrints) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    PastureSnow& snow = *scene->snowfall();
    // The first step just records where the sheep stands, as there is no earlier place to measure
    // from.
    scene->advanceSnow(dt);
    EXPECT_EQ(s->lastHoof, s->pos);
    EXPECT_TRUE(snow.prints().empty());

    s->pos.x += 0.2f;
    scene->advanceSnow(dt);
    EXPECT_TRUE(snow.prints().empty());

    // lastHoof stayed behind during the first 0.2 m, so the two short moves add up to 0.4 m, which
    // is past 0.34.
    s->pos.x += 0.2f;
    scene->advanceSnow(dt);
    ASSERT_EQ(snow.prints().size(), 2u);
    EXPECT_EQ(s->lastHoof, s->pos);
    const auto spot = scene->screenSpot(*s);
    ASSERT_TRUE(spot);
    // The pair lies 0.115 m to either side of the feet, scaled by ppm: at 100 points a metre that
    // is 11.5 points each way and 23 between them.
    EXPECT_FLOAT_EQ(snow.prints()[0].p.x, spot->feet.x - 0.115f * spot->ppm);
    EXPECT_FLOAT_EQ(snow.prints()[1].p.x, spot->feet.x + 0.115f * spot->ppm);
    EXPECT_FLOAT_EQ(snow.prints()[0].p.y, spot->feet.y + 0.012f * spot->ppm);
    EXPECT_FLOAT_EQ(snow.prints()[0].width, 0.075f * spot->ppm);
    EXPECT_EQ(snow.prints()[0].life, 10);

    // 2 m is beyond the 1.5 m limit, so no pair is laid, yet lastHoof still moves. The next 0.35 m
    // is then measured from the new place and does leave a pair.
    s->pos.x += 2;
    scene->advanceSnow(dt);
    EXPECT_EQ(snow.prints().size(), 2u);
    EXPECT_EQ(s->lastHoof, s->pos);
    s->pos.y += 0.35f;
    scene->advanceSnow(dt);
    EXPECT_EQ(snow.prints().size(), 4u);

    // Off the ground, or leaving, a sheep leaves none.
    s->hop = 0.2f;
    s->pos.y += 0.4f;
    scene->advanceSnow(dt);
    EXPECT_EQ(snow.prints().size(), 4u);

    // The prints are pressed marks in the snow layer of the frame.
    EXPECT_EQ(spritesOfShape(scene->frame(2), 13).size(), 4u);
}

// The same through the scene's own steps: a sheep sent across the snow walks there and leaves its trail.
TEST(SimulationSnowPrints, PrintsFollowASheepWalkingThroughTheSteps) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    const float2 start = s->pos;
    s->target = start + float2{3, 0};
    s->heading = 0;
    s->mode = Sheep::Mode::walking;
    s->timer = 10;
    // Stops at 2.5 m, short of the target 3 m away, or after 120 steps. Those make 4 s, less than
    // the 10 s a print lasts, so the whole trail is still there to check.
    for (int i = 0; i < 120 && distance(s->pos, start) < 2.5f; ++i) {
        scene->step(dt);
    }
    ASSERT_GT(distance(s->pos, start), 1.0f);
    const auto from = scene->screenSpot(Sheep(1, start, 0, 0.5f, 3, -100, false));
    const auto to = scene->screenSpot(*s);
    ASSERT_TRUE(from && to);
    const std::vector<PastureSnow::Print>& prints = scene->snowfall()->prints();
    // Past 1 m of walking at least two spacings of 0.34 m are complete, hence two pairs.
    ASSERT_GE(prints.size(), 4u);
    EXPECT_EQ(prints.size() % 2, 0u);
    for (const PastureSnow::Print& print : prints) {
        // The margin of 0.2 m covers the 0.115 m by which a print lies to the side of the feet.
        EXPECT_GT(print.p.x, from->feet.x - 0.2f * from->ppm);
        EXPECT_LT(print.p.x, to->feet.x + 0.2f * to->ppm);
        EXPECT_NEAR(print.p.y, to->feet.y, 0.1f * to->ppm);
    }
}

TEST(SimulationSnowPrints, TheOldestPrintsGiveWay) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    PastureSnow& snow = *scene->snowfall();
    for (int i = 0; i < 54; ++i) {
        // A life of 100 outlasts the highest age, 53, so entries can leave only by the cap. It
        // also tells them from new prints, whose life is 10.
        snow.prints().push_back({{0, 0}, 1, 100, static_cast<float>(i)});
    }
    // 0.4 m lies between the 0.34 m that calls for a pair and the 1.5 m that counts as being
    // carried, so the next call lays two prints.
    s->lastHoof = s->pos - float2{0.4f, 0};
    scene->advanceSnow(0);
    ASSERT_EQ(snow.prints().size(), 54u);
    EXPECT_EQ(snow.prints()[0].age, 2);
    EXPECT_EQ(snow.prints().back().life, 10);
}

TEST(SimulationSnowPrints, FarSheepAndSheepInBedLeaveNone) {
    const auto scene = snowyMeadow();
    const auto s = loneSheep(*scene);
    s->pos = {1, -70}; // too far for its prints to show
    s->lastHoof = s->pos - float2{0.4f, 0};
    scene->advanceSnow(dt);
    EXPECT_TRUE(scene->snowfall()->prints().empty());
    // The place is kept up to date even where no print is drawn, so a sheep coming nearer does not
    // count the way it walked far off.
    EXPECT_EQ(s->lastHoof, s->pos);

    const auto noel = snowyMeadow(Theme::noel());
    for (const auto& sheep : noel->flock().sheep()) {
        sheep->lastHoof = sheep->pos - float2{0.4f, 0};
        sheep->dusting = 0.3f;
    }
    noel->advanceSnow(dt);
    EXPECT_TRUE(noel->snowfall()->prints().empty());
    for (const auto& sheep : noel->flock().sheep()) {
        // For sheep in bed the dusting neither grows nor is shaken off, hence the exact match.
        EXPECT_EQ(sheep->dusting, 0.3f);
    }
}

} // namespace
} // namespace fernlow::scene
