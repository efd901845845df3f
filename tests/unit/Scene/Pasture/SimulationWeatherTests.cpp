/*
 * Checks what happens when a running pasture Simulation changes theme and when it is given the
 * user's own sheep. The weather cases call changeWeather and then read snowfall, sky, flock and
 * pointer back from the same scene, because one call has to move several parts together. The
 * own-sheep cases go through setLocalLook, whose result depends on the scene's theme and on the
 * circle's member records.
 */
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

// The expected numbers depend on this size: the 16:9 shape sets the crystal count, and the height
// of 1080 enters the floors and the cloud positions.
constexpr float2 wide{1920, 1080};

TEST(SimulationWeather, FirstSnowComesAndGoesWithItsDusting) {
    Simulation scene({1600, 1200}, Theme::golden(), 4);
    scene.changeWeather(Theme::firstSnow());
    ASSERT_TRUE(scene.snowfall());
    // 541 × 4/3 = 721 crystals, the first three quarters behind the sheep.
    EXPECT_EQ(scene.snowfall()->air().size(), 721u);
    EXPECT_EQ(scene.snowfall()->behind(), 540);
    EXPECT_EQ(scene.theme, Theme::firstSnow());
    EXPECT_FALSE(scene.desktopGuests.flowers);
    for (const auto& s : scene.flock().sheep()) {
        // A seed of 0.5 gives 0.575. The two bounds below are the formula's values at seeds 0 and
        // 1.
        EXPECT_FLOAT_EQ(s->dusting, s->seed * 0.65f + 0.25f);
        EXPECT_GE(s->dusting, 0.25f);
        EXPECT_LE(s->dusting, 0.9f);
    }
    scene.changeWeather(Theme::golden());
    EXPECT_FALSE(scene.snowfall());
    EXPECT_TRUE(scene.desktopGuests.flowers);
    for (const auto& s : scene.flock().sheep()) {
        EXPECT_EQ(s->dusting, 0);
    }
}

// Worked out from the layer's creation rules with the independent reference.
TEST(SimulationWeather, SnowfallStartsFromItsOwnGenerator) {
    Simulation scene(wide, Theme::golden(), 4);
    // With the clock away from zero, start() below can show that it holds the moment of the
    // change.
    scene.time = 3;
    scene.changeWeather(Theme::snowDusk());
    ASSERT_TRUE(scene.snowfall());
    const PastureSnow& snow = *scene.snowfall();
    EXPECT_EQ(snow.air().size(), 905u); // 541 × 16/9 is above the 905 cap
    // Three quarters of 905 is 678.75, cut down to 678, so the split is taken after the cap; the
    // uncapped 961 would give 720.
    EXPECT_EQ(snow.behind(), 678);
    EXPECT_EQ(snow.start(), 3);
    // These literals hold only while crystals are created with the same sequence of generator
    // draws; an extra or reordered draw would shift them.
    const PastureSnow::Crystal& first = snow.air()[0];
    EXPECT_FLOAT_EQ(first.p.x, 1917.83105f);
    EXPECT_FLOAT_EQ(first.p.y, 129.760803f);
    EXPECT_FLOAT_EQ(first.speed, 74.5923767f);
    EXPECT_FLOAT_EQ(first.phase, 1.56956363f);
    EXPECT_FLOAT_EQ(first.rate, 1.90525234f);
    EXPECT_FLOAT_EQ(first.radius, 1.46517563f);
    EXPECT_FLOAT_EQ(first.alpha, 0.553870738f);
    EXPECT_FLOAT_EQ(first.floor, 687.879883f);
    EXPECT_EQ(first.blur, 0.4f);
    // The lens crystals sit in front of everything, at depth fraction 1.05.
    EXPECT_FLOAT_EQ(snow.air().back().floor, 1.05f * 1080);
    EXPECT_EQ(snow.air().back().blur, 1);
    EXPECT_EQ(snow.wind().breeze, 0.45f);
    EXPECT_EQ(snow.wind().opening, (float4{0, 25, 12, 8}));
    EXPECT_EQ(snow.wind().airflow, (float4{0, 0.6f, 0.45f, 0}));
}

TEST(SimulationWeather, BetweenSnowyThemesTheSnowStays) {
    Simulation scene(wide, Theme::firstSnow(), 4);
    const PastureSnow* snow = scene.snowfall();
    // 0.1 lies below the 0.25 minimum that a fresh snowfall gives, so it can survive the change
    // only if the dusting is left alone.
    scene.flock().sheep()[0]->dusting = 0.1f;
    scene.changeWeather(Theme::snowDusk());
    EXPECT_EQ(scene.snowfall(), snow);
    EXPECT_EQ(scene.flock().sheep()[0]->dusting, 0.1f);
    EXPECT_EQ(scene.theme, Theme::snowDusk());
}

TEST(SimulationWeather, TheBedroomSqueezesTheSkyOnceAndRestoresIt) {
    Simulation scene(wide, Theme::golden(), 4);
    // A copy is needed because changeWeather alters the scene's own clouds, and both the squeeze
    // and the restore are measured against these values.
    const std::vector<Cloud> before = scene.sky().clouds();
    scene.pointer().setHovered(HitTarget::sheep(scene.flock().sheep()[0]->id));
    scene.time = 7;
    scene.changeWeather(Theme::noel());
    ASSERT_TRUE(scene.eve);
    EXPECT_EQ(scene.sky().style().cloudScale, 0.76f);
    EXPECT_EQ(scene.flightEpoch, 7);
    EXPECT_FALSE(scene.pointer().hovered());
    ASSERT_TRUE(scene.snowfall());
    // Ratio of the bedroom's cloud scale to the golden one, about 0.559. Puff radii shrink by it,
    // while horizontal offsets shrink only by 1.35 times it, about 0.754, so clouds become flatter
    // and relatively wider.
    const float k = 0.76f / 1.36f;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A centre at y = 200 moves to 96 + 52.92 = 148.92.
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].center.y, 0.48f * before[i].center.y + 10.8f * 4.9f);
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].puffs[1].offset.x, before[i].puffs[1].offset.x * 1.35f * k);
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].puffs[1].radius, before[i].puffs[1].radius * k);
        EXPECT_EQ(scene.sky().clouds()[i].puffs[1].depth, before[i].puffs[1].depth);
    }
    // Only one sheep needs a bed; the rest may be elsewhere.
    const bool anyInBed = std::ranges::any_of(scene.flock().sheep(), [](const auto& s) { return s->bed.has_value(); });
    EXPECT_TRUE(anyInBed);

    const std::vector<Cloud> squeezed = scene.sky().clouds();
    const ChristmasEve* room = scene.eve.get();
    // Choosing the theme already shown must change nothing. A second squeeze would take the 148.92
    // of the example above to about 124.4, and a rebuilt room would have lost its state.
    scene.changeWeather(Theme::noel());
    EXPECT_EQ(scene.eve.get(), room);
    for (std::size_t i = 0; i < squeezed.size(); ++i) {
        EXPECT_EQ(scene.sky().clouds()[i].center, squeezed[i].center);
        EXPECT_EQ(scene.sky().clouds()[i].puffs, squeezed[i].puffs);
    }

    scene.changeWeather(Theme::golden());
    EXPECT_FALSE(scene.eve);
    EXPECT_EQ(scene.sky().style().cloudScale, 1.36f);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Restoring goes through floating-point arithmetic again, so the positions come back
        // within a tolerance and not bit for bit.
        EXPECT_NEAR(scene.sky().clouds()[i].center.y, before[i].center.y, 1e-3f);
        EXPECT_NEAR(scene.sky().clouds()[i].puffs[1].offset.x, before[i].puffs[1].offset.x, 1e-4f);
    }
    for (const auto& s : scene.flock().sheep()) {
        EXPECT_FALSE(s->bed);
        EXPECT_FALSE(s->sheltered);
    }
}

TEST(SimulationWeather, ThemesOutsideTheOfferedLensNeedANewScene) {
    Simulation scene(wide, Theme::golden(), 4);
    // A refused change leaves the theme as it was, so a caller can tell from scene.theme whether
    // it took effect. The refusal holds in both directions, as the day scene below shows.
    scene.changeWeather(Theme::day());
    EXPECT_EQ(scene.theme, Theme::golden());
    Simulation day(wide, Theme::day(), 4);
    day.changeWeather(Theme::firstSnow());
    EXPECT_EQ(day.theme, Theme::day());
    EXPECT_FALSE(day.snowfall());
}

TEST(SimulationWeather, TheThemeChangeKeepsTheSheep) {
    Simulation scene(wide, Theme::golden(), 4);
    scene.setLocalLook(SheepLook());
    // Holds the shared pointers in order, so the comparison below is by identity: equal-looking
    // replacements or a reordered flock would fail it.
    std::vector<std::shared_ptr<Sheep>> flock = scene.flock().sheep();
    scene.changeWeather(Theme::meadowDusk());
    scene.changeWeather(Theme::firstSnow());
    EXPECT_EQ(scene.flock().sheep(), flock);
    EXPECT_EQ(scene.flock().companion(), flock.back());
}

TEST(SimulationOwnSheep, ALookShowsTheUsersSheepOnce) {
    Simulation scene(wide, Theme::golden(), 4);
    scene.time = 2;
    // The counter reads one below the id the next sheep receives: if it reads 6 here, the user's
    // sheep gets 7.
    const int id = scene.flock().nextID();
    const std::size_t flock = scene.flock().sheep().size();
    scene.setLocalLook(SheepLook());
    ASSERT_TRUE(scene.flock().companion());
    EXPECT_EQ(scene.flock().sheep().size(), flock + 1);
    EXPECT_EQ(scene.flock().sheep().back(), scene.flock().companion());
    const Sheep& own = *scene.flock().companion();
    EXPECT_EQ(own.id, id + 1);
    EXPECT_EQ(own.pos, (float2{0, -12.7f}));
    EXPECT_EQ(own.heading, 1.28f);
    EXPECT_EQ(own.seed, 0.428f);
    EXPECT_EQ(own.timer, 5);
    EXPECT_EQ(own.born, 2);
    EXPECT_EQ(own.mode, Sheep::Mode::alert);
    EXPECT_EQ(own.graze, 0);
    EXPECT_EQ(own.dusting, 0);

    SheepLook other;
    other.scarf = false;
    // A second look updates the stored one while the flock keeps its size, so the sheep is not
    // added twice.
    scene.setLocalLook(other);
    EXPECT_EQ(scene.flock().sheep().size(), flock + 1);
    EXPECT_EQ(scene.flock().localLook(), other);
}

TEST(SimulationOwnSheep, NoLookRemovesItAndWhatPointedAtIt) {
    Simulation scene(wide, Theme::firstSnow(), 4);
    scene.setLocalLook(SheepLook());
    ASSERT_TRUE(scene.flock().companion());
    // The user's sheep gets a fixed dusting in snow. Its seed of 0.428 would give about 0.528 by
    // the formula used for the others.
    EXPECT_EQ(scene.flock().companion()->dusting, 0.4f);
    // The menu, the held sheep, the hold time and the hover are all set to this one sheep, since
    // removing it has to clear each of them.
    scene.menu().open(scene.flock().companion());
    scene.flock().setHeldSheep(scene.flock().companion());
    scene.menu().hold(scene.flock().companion(), 0.3f);
    scene.pointer().setHovered(HitTarget::sheep(scene.flock().companion()->id));
    // Keeps the sheep alive past its removal, so the search below compares against a valid
    // pointer.
    const std::shared_ptr<Sheep> own = scene.flock().companion();
    scene.setLocalLook(std::nullopt);
    EXPECT_FALSE(scene.flock().companion());
    EXPECT_FALSE(scene.menu().sheep());
    EXPECT_FALSE(scene.flock().heldSheep());
    EXPECT_EQ(scene.menu().heldFor(), 0);
    EXPECT_FALSE(scene.pointer().hovered());
    EXPECT_EQ(std::find(scene.flock().sheep().begin(), scene.flock().sheep().end(), own), scene.flock().sheep().end());
}

TEST(SimulationOwnSheep, OnAnotherLensTheLookIsKeptButNoSheepShown) {
    Simulation scene(wide, Theme::day(), 4);
    scene.setLocalLook(SheepLook());
    EXPECT_TRUE(scene.flock().localLook());
    EXPECT_FALSE(scene.flock().companion());
}

TEST(SimulationOwnSheep, AMemberRecordOfTheirOwnReplacesIt) {
    Simulation scene(wide, Theme::golden(), 4);
    scene.setLocalLook(SheepLook());
    ASSERT_TRUE(scene.flock().companion());
    circle::CircleMember me;
    me.id = "daisy";
    // The circle is written directly here, so it is the second setLocalLook call that has to
    // notice the member record whose id equals me and drop the extra sheep.
    scene.circle.me = "daisy";
    scene.circle.members = {me};
    scene.setLocalLook(SheepLook());
    EXPECT_FALSE(scene.flock().companion());
}

} // namespace
} // namespace fernlow::scene
