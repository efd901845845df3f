/*
 * Each test sets up a small scene, calls frame() and checks the FrameData that comes back. What
 * matters most is data.stack, a back-to-front list of half-open ranges into data.sheep and
 * data.sprites, along with the limits of those arrays. The helpers push hearts and torn-off cloud
 * pieces straight into the scene, so a test need not play them out step by step. Hearts are
 * stamped with the circle clock, so meadow() sets that clock before giveHeart() reads it.
 */
#include "Frame/FrameCapacity.h"
#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Pasture/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace fernlow::scene {
namespace {

using frame::StackItem;
using testing::sameBytes;
using testing::spritesOfShape;

constexpr float2 wide{1920, 1080};
// Matched exactly against the x lane of a sprite's shape. One heart shows up as two such sprites,
// which the counts below rely on.
constexpr float heartShape = 5;

// A meadow with a demo clock, so that hearts age on the scene's clock rather than the wall clock.
std::unique_ptr<Simulation> meadow(const Theme& theme, std::uint64_t seed = 11) {
    auto scene = std::make_unique<Simulation>(wide, theme, seed);
    scene->members().setCircleEpoch(1000);
    return scene;
}

// A heart halfway through its rise over the scene's first sheep.
void giveHeart(Simulation& scene, std::size_t index = 0) {
    // The entry is a birth time on the circle clock, one second back. The index is not checked, so
    // the flock must hold more than index sheep.
    scene.flock().sheep()[index]->hearts.push_back(scene.circleNow() - 1);
}

// A piece torn off a cloud and carried low over the meadow, where it casts a shadow.
std::shared_ptr<Blob> carriedPiece(Simulation& scene, float2 at) {
    auto piece = std::make_shared<Blob>(at, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.4f);
    // Phase, detached and neck are set together by hand to put the piece straight into the carried
    // state, without pulling it off its cloud through the pointer.
    piece->phase = Blob::Phase::carried();
    piece->detached = true;
    piece->neck = 0;
    scene.sky().blobs().push_back(piece);
    return piece;
}

// Ranges are half-open: an empty one with lower equal to upper passes, and upper may equal the
// array's size but not exceed it. Kinds other than sheep are measured against the sprites.
void expectRangesInside(const frame::FrameData& data) {
    for (const StackItem& item : data.stack) {
        EXPECT_LE(0, item.lower);
        EXPECT_LE(item.lower, item.upper);
        const int size = static_cast<int>(item.kind == StackItem::Kind::sheep ? data.sheep.size() : data.sprites.size());
        EXPECT_LE(item.upper, size);
    }
}

// With nothing but sheep to draw, the stack is empty; it does not hold a lone sheep range.
TEST(SimulationFrameStack, AQuietMeadowLeavesTheOrderToTheCompositor) {
    const auto scene = meadow(Theme::golden());
    const frame::FrameData data = scene->frame(2);
    EXPECT_TRUE(data.stack.empty());
    EXPECT_TRUE(data.sprites.empty());
    EXPECT_EQ(data.sheep.size(), scene->flock().sheep().size());
    EXPECT_TRUE(data.glows.empty());
    EXPECT_EQ(data.skySprites, 0);
    EXPECT_EQ(data.groundSprites, 0);
    EXPECT_FALSE(data.tree);
    EXPECT_TRUE(data.dog.empty());
    EXPECT_EQ(data.dogIndex, 0);
}

// The stack runs from back to front, so the hearts' range comes after the sheep's. One heart gives
// two sprites, hence the range [0, 2).
TEST(SimulationFrameStack, HeartsLieInFrontOfEverySheep) {
    const auto scene = meadow(Theme::golden());
    giveHeart(*scene);
    const frame::FrameData data = scene->frame(2);
    const int sheep = static_cast<int>(data.sheep.size());
    ASSERT_EQ(data.sprites.size(), 2u);
    EXPECT_EQ(data.stack, (std::vector{StackItem::sheep(0, sheep), StackItem::sprites(0, 2)}));
}

// Two ranges share three sprites: index 0 is the shadow, drawn before the sheep, and 1 and 2 are
// the heart's strokes, drawn after them. Sprites of both sides sit in one array, so the ranges
// have to split it without a gap.
TEST(SimulationFrameStack, APiecesShadowLiesBehindTheSheep) {
    const auto scene = meadow(Theme::golden());
    carriedPiece(*scene, {900, 700});
    giveHeart(*scene);
    const frame::FrameData data = scene->frame(2);
    const int sheep = static_cast<int>(data.sheep.size());
    ASSERT_EQ(data.sprites.size(), 3u);
    EXPECT_EQ(data.sprites[0].shape.x, 6);
    EXPECT_EQ(data.stack,
              (std::vector{StackItem::sprites(0, 1), StackItem::sheep(0, sheep), StackItem::sprites(1, 3)}));

    // Without the heart the front range disappears from the stack instead of remaining as an empty
    // range.
    scene->flock().sheep()[0]->hearts.clear();
    EXPECT_EQ(scene->frame(2).stack, (std::vector{StackItem::sprites(0, 1), StackItem::sheep(0, sheep)}));
}

TEST(SimulationFrameStack, SnowLiesOnBothSidesOfTheSheep) {
    const auto scene = meadow(Theme::firstSnow());
    scene->snowfall()->spray({900, 800}, 40, 10, false);
    const frame::FrameData data = scene->frame(2);
    const int sheep = static_cast<int>(data.sheep.size());
    ASSERT_EQ(data.stack.size(), 3u);
    // Where the far sprites end depends on how much snow there is, so the split is read from the
    // first range and the last one is checked to continue from it.
    const int t = data.stack[0].upper;
    EXPECT_EQ(data.stack[0], StackItem::sprites(0, t));
    EXPECT_EQ(data.stack[1], StackItem::sheep(0, sheep));
    EXPECT_EQ(data.stack[2], StackItem::sprites(t, static_cast<int>(data.sprites.size())));
    EXPECT_GT(t, 0);                                        // the far air
    EXPECT_GT(static_cast<int>(data.sprites.size()), t + 10); // the grains and the near air

    giveHeart(*scene);
    const frame::FrameData hearts = scene->frame(2);
    ASSERT_EQ(hearts.stack.size(), 4u);
    const int end = static_cast<int>(hearts.sprites.size());
    // The heart gets a fourth range of its own after the near snow. The indexes come from the new
    // frame's size, since t belongs to the earlier frame.
    EXPECT_EQ(hearts.stack[3], StackItem::sprites(end - 2, end));
    EXPECT_EQ(spritesOfShape(hearts, heartShape).size(), 2u);
}

TEST(SimulationFrameStack, SheepAreDrawnFarthestFirstAndEqualDepthsKeepTheirOrder) {
    const auto scene = meadow(Theme::golden());
    // Two more sheep on one spot, told apart by their seeds.
    scene->flock().add(std::make_shared<Sheep>(900, float2{1, -20}, 1, 0.11f, 3, -100, false));
    // Same spot, so the same depth: only a sort that keeps ties in order leaves 900 before 901.
    scene->flock().add(std::make_shared<Sheep>(901, float2{1, -20}, 1, 0.22f, 3, -100, false));
    const frame::FrameData data = scene->frame(2);
    ASSERT_EQ(data.sheep.size(), scene->flock().sheep().size());
    for (std::size_t i = 1; i < data.sheep.size(); ++i) {
        EXPECT_GE(data.sheep[i - 1].depth.x, data.sheep[i].depth.x); // depth values grow with distance
    }
    const auto first = std::find_if(data.sheep.begin(), data.sheep.end(),
                                    [](const frame::SheepInstance& s) { return s.state.w == 0.11f; });
    ASSERT_NE(first, data.sheep.end());
    ASSERT_NE(first + 1, data.sheep.end());
    EXPECT_EQ((first + 1)->state.w, 0.22f);
}

TEST(SimulationFrameStack, BuildingAFrameOnlyReadsTheScene) {
    const auto scene = meadow(Theme::noel());
    scene->setLocalLook(SheepLook());
    carriedPiece(*scene, {700, 650});
    scene->sky().vapors().emplace_back(float2{800, 500}, float2{800, 700}, 2.5f, 0.3f, *scene->flock().sheep()[0],
                                       1.5f);
    scene->snowfall()->spray({900, 800}, 40, 30, true);
    scene->pointer().setCursor(float2{1000, 900});
    for (int i = 0; i < 20; ++i) {
        scene->step(1.0f / 30);
    }
    // Added after the steps, so that stepping cannot age them out before the frame is built.
    // Hearts are stamped on the circle clock, zees on scene time.
    giveHeart(*scene, scene->flock().sheep().size() - 1);
    scene->flock().sheep().back()->zees.push_back(scene->time - 1);

    const std::string summary = scene->summary();
    // A random draw made while building a frame would move these generators on and change how the
    // scene unfolds later, so their raw states are compared.
    const std::uint64_t rng = scene->rng.state;
    const std::uint64_t snowRng = scene->snowfall()->rng().state;
    const std::size_t grains = scene->snowfall()->sprays().size();
    const float2 where = scene->flock().sheep()[3]->pos;
    // Two frames with no step between them have to match byte for byte; a value that the first
    // call altered and the second one read would show up here.
    const frame::FrameData first = scene->frame(2);
    const frame::FrameData second = scene->frame(2);
    EXPECT_TRUE(sameBytes(first, second));
    EXPECT_EQ(scene->summary(), summary);
    EXPECT_EQ(scene->rng.state, rng);
    EXPECT_EQ(scene->snowfall()->rng().state, snowRng);
    EXPECT_EQ(scene->snowfall()->sprays().size(), grains);
    EXPECT_EQ(scene->flock().sheep()[3]->pos, where);
    EXPECT_FALSE(first.sprites.empty());
    EXPECT_FALSE(first.clouds.empty());
}

// More of everything than the compositor holds: every array stays within its capacity and every draw-order range
// within its array.
TEST(SimulationFrameStack, ACrowdedMeadowKeepsEveryCap) {
    for (const Theme* theme : {&Theme::golden(), &Theme::firstSnow(), &Theme::noel()}) {
        SCOPED_TRACE(theme->id);
        const auto scene = meadow(*theme);
        scene->restyleClouds(60);
        // The 140 extra sheep exceed the capacity of 96. They stand in 40 rows, y from -14 to
        // -25.7, and carry six hearts each, 0.2 to 1.2 seconds old.
        for (int i = 0; i < 140; ++i) {
            const float2 at{-12.0f + 0.17f * static_cast<float>(i), -14.0f - 0.3f * static_cast<float>(i % 40)};
            auto s = std::make_shared<Sheep>(2000 + i, at, 1, 0.5f, 3, -100, false);
            for (int k = 0; k < 6; ++k) {
                s->hearts.push_back(scene->circleNow() - 0.2 * (k + 1));
            }
            scene->flock().add(s);
        }
        for (int i = 0; i < 50; ++i) {
            carriedPiece(*scene, {40.0f * static_cast<float>(i), 700});
        }
        for (int i = 0; i < 120; ++i) {
            scene->sky().vapors().emplace_back(float2{16.0f * static_cast<float>(i), 500}, float2{0, 700}, 2, 0.5f,
                                       *scene->flock().sheep()[0], 1);
        }
        if (scene->snowfall()) {
            scene->snowfall()->spray({900, 800}, 80, 200, false);
        }
        const frame::FrameData data = scene->frame(2);
        EXPECT_LE(data.sprites.size(), static_cast<std::size_t>(frame::FrameCapacity::sprites));
        EXPECT_LE(data.puffs.size(), static_cast<std::size_t>(frame::FrameCapacity::puffs));
        EXPECT_LE(data.clouds.size(), static_cast<std::size_t>(frame::FrameCapacity::clouds));
        // Equality, not a limit: with this many sheep in the flock the array has to be filled
        // right up.
        EXPECT_EQ(data.sheep.size(), static_cast<std::size_t>(frame::FrameCapacity::sheep));
        EXPECT_LE(data.cloudKeys.size(), static_cast<std::size_t>(data.frontCloudStart));
        expectRangesInside(data);
        // Every cloud record refers to puffs that are uploaded.
        for (const frame::CloudInstance& cloud : data.clouds) {
            // The three lanes added together are the end of the cloud's run of puffs, so a sum
            // past the array's size would point at puffs that are not there.
            EXPECT_LE(cloud.shape.x + cloud.shape.y + cloud.shape.z, static_cast<float>(data.puffs.size()));
        }
        EXPECT_FALSE(spritesOfShape(data, heartShape).empty());
    }
}

// The compositor draws only so many sheep. The ones left out are the farthest: the near ones, which the pointer
// finds first, are always drawn, and still far to near.
TEST(SimulationFrameStack, PastTheSheepCapacityTheFarthestAreLeftOut) {
    const auto scene = meadow(Theme::golden());
    scene->flock().sheep().clear();
    std::vector<std::pair<float, float>> depthAndSeed;
    for (int i = 0; i < 130; ++i) {
        // A different seed for each sheep serves as its name in the drawn records.
        const float seed = static_cast<float>(i) / 200;
        const float2 at{static_cast<float>(i % 13) - 6, -13.0f - 0.35f * static_cast<float>(i)};
        auto s = std::make_shared<Sheep>(100 + i, at, 1, seed, 3, -100, false);
        const auto spot = scene->screenSpot(*s);
        ASSERT_TRUE(spot);
        depthAndSeed.emplace_back(spot->depth, seed);
        scene->flock().add(s);
    }
    const frame::FrameData data = scene->frame(1);
    ASSERT_EQ(data.sheep.size(), 96u);
    // Pairs sort by depth first, so the 96 nearest lead the list and the other 34 are the ones
    // that must be missing.
    std::sort(depthAndSeed.begin(), depthAndSeed.end());
    std::set<float> nearest;
    for (std::size_t i = 0; i < 96; ++i) {
        nearest.insert(depthAndSeed[i].second);
    }
    std::set<float> drawn;
    for (std::size_t i = 0; i < data.sheep.size(); ++i) {
        drawn.insert(data.sheep[i].state.w);
        if (i > 0) {
            EXPECT_GE(data.sheep[i - 1].depth.x, data.sheep[i].depth.x);
        }
    }
    EXPECT_EQ(drawn, nearest);
    EXPECT_EQ(data.sheep.back().state.w, depthAndSeed.front().second); // the nearest is drawn last
}

TEST(SimulationFrameStack, FrontSpritesUsingUpTheBudgetLeaveNoRoomForSnow) {
    const auto scene = meadow(Theme::firstSnow());
    // 700 rising hearts make 1400 strokes, more than a frame holds.
    for (int k = 0; k < 700; ++k) {
        scene->flock().sheep()[0]->hearts.push_back(scene->circleNow() - 0.5 - 0.001 * k);
    }
    scene->snowfall()->spray({900, 800}, 40, 10, false);
    const frame::FrameData data = scene->frame(2);
    const int sheep = static_cast<int>(data.sheep.size());
    const int capacity = frame::FrameCapacity::sprites;
    // The hearts take the whole sprite budget before the snow is given any. The far and near snow
    // ranges stay in the stack as empty [0, 0) entries, and the hearts start at sprite 0.
    EXPECT_EQ(data.stack, (std::vector{StackItem::sprites(0, 0), StackItem::sheep(0, sheep), StackItem::sprites(0, 0),
                                       StackItem::sprites(0, capacity)}));
    EXPECT_EQ(spritesOfShape(data, heartShape).size(), static_cast<std::size_t>(capacity));
}

TEST(SimulationFrameStack, TheBedroomsShellAndFrontFrameTheSheep) {
    const auto scene = meadow(Theme::noel());
    ASSERT_TRUE(scene->eve);
    const frame::FrameData data = scene->frame(2);
    ASSERT_EQ(data.stack.size(), 3u);
    const auto shells = spritesOfShape(data, 17);
    const auto fronts = spritesOfShape(data, 20);
    ASSERT_EQ(shells.size(), 1u);
    ASSERT_EQ(fronts.size(), 1u);
    // frame(2) renders at two pixels to the point, so the shell is worked out for the doubled
    // view.
    EXPECT_EQ(shells[0], scene->eve->room.shell(wide * 2));
    // The shell is the last sprite behind the sheep, the front the first before them.
    const int t = data.stack[0].upper;
    EXPECT_EQ(data.sprites[static_cast<std::size_t>(t - 1)].shape.x, 17);
    EXPECT_EQ(data.sprites[static_cast<std::size_t>(t)].shape.x, 20);
    const float e = shells[0].extra.y;
    EXPECT_EQ(fronts[0].pos, (frame::float4{shells[0].pos.x, shells[0].pos.y, 0.41f * e, 0.25f * e}));
    EXPECT_EQ(fronts[0].extra.x, 0);
    EXPECT_EQ(fronts[0].extra.y, e);
}

} // namespace
} // namespace fernlow::scene
