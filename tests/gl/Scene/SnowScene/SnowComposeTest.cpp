/*
 * Composes the snow scene over a christmas meadow and tells what shows by drawing a frame again
 * with one kind of thing removed, then measuring the share of pixels that changed in a small box.
 * The suite installs the baker's tree before the first meadow is asked for; each test then gets
 * its own simulation, run for thirty steps. Edits are made on copies of the frame, so the
 * simulation and the full picture stay as they were. One test outside the fixture compares the
 * baker's copy of the tree with the scene's records byte by byte.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Bake/BakeTree.h"
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/SnowScene/ChristmasTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fernlow::render {
namespace {

// FERNLOW_SNOW_LOOK=WIDTHxHEIGHT draws larger pictures to look at.
const int W = [] {
    // The defaults stay wherever the variable gives no number: unset leaves 320 by 200, and a lone
    // "640" changes just the width. W and H each parse the same text, so "640x400" gives 640 here
    // and 400 below.
    int w = 320, h = 200;
    if (const char* look = std::getenv("FERNLOW_SNOW_LOOK")) std::sscanf(look, "%dx%d", &w, &h);
    return w;
}();
const int H = [] {
    int w = 320, h = 200;
    if (const char* look = std::getenv("FERNLOW_SNOW_LOOK")) std::sscanf(look, "%dx%d", &w, &h);
    return h;
}();

// The snow scene over a meadow baked with the real fir tree: the tree picture is drawn where the scene puts it and
// sways with it, and the star, the snowball and the sheep all show.
class SnowCompose : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const scene::ChristmasTree& fir = scene::ChristmasTree::standard();
        // This runs before the first SetUp, which asks for the baked meadow, so the tree is
        // already in place for that bake.
        BakeTree::install(BakeTree::grown(fir.base, fir.sprays, fir.lumps, fir.lamps));
    }
    // The installed tree lives outside the fixture; clearing it keeps it from reaching suites that
    // run later.
    static void TearDownTestSuite() { BakeTree::install(std::nullopt); }

    void SetUp() override {
        // A fatal failure here makes the test body be skipped, so the tests can use meadow, into
        // and snow without checking them.
        ASSERT_TRUE(testing::composeGpu());
        // This flag is static, so it is set before each test and does not depend on what ran
        // earlier.
        Compositor::sparesBlades = false;
        meadow = &testing::bakedMeadow(scene::Theme::christmas(), W, H, 2);
        into = testing::drawable(W, H);
        snow = std::make_unique<scene::ChristmasSimulation>(scene::float2{static_cast<float>(W), static_cast<float>(H)}, scene::Theme::christmas(), 11);
        for (int i = 0; i < 30; ++i) snow->step(1.0f / 30);
    }

    // All drawings share one target texture, but each call returns its own pixels, so an earlier
    // picture can still be compared after a later draw.
    std::vector<std::uint8_t> draw(const frame::FrameData& frame) {
        return testing::compose(testing::composeCompositor(), frame, *meadow, into);
    }

    const Meadow* meadow = nullptr;
    std::shared_ptr<Texture> into;
    std::unique_ptr<scene::ChristmasSimulation> snow;
};

TEST_F(SnowCompose, TheBakedTreeIsDrawnWhereTheSceneStandsItAndLeansWithIt) {
    ASSERT_TRUE(meadow->tree) << "a christmas bake holds the tree picture";
    const TreeBox box = meadow->tree->box;
    const scene::float2 foot = snow->treeFootScreen;
    EXPECT_GT(foot.x, static_cast<float>(box.x));
    EXPECT_LT(foot.x, static_cast<float>(box.x + box.width));

    const frame::FrameData frame = snow->frame(1);
    const std::vector<std::uint8_t> pixels = draw(frame);
    testing::writePng(pixels, W, H, "snow-scene");
    frame::FrameData bare = frame;
    // Only the tree is dropped from the copy, so a changed pixel between the two pictures is one
    // the tree covers.
    bare.tree.reset();
    const std::vector<std::uint8_t> without = draw(bare);
    // The strip spans the middle half of the tree's width: a foot at x 100 with a half width of 40
    // gives 80 to 120. Its height is midway between top and foot, so 60 and 160 give 110, and rows
    // 107 to 113 are compared.
    const int x0 = static_cast<int>(foot.x - 0.5f * snow->treeHalfWidth);
    const int x1 = static_cast<int>(foot.x + 0.5f * snow->treeHalfWidth);
    const int ymid = static_cast<int>(0.5f * (foot.y + snow->treeTopScreen.y));
    EXPECT_GT(testing::changedShare(without, pixels, W, H, x0, ymid - 3, x1, ymid + 3, 4), 0.5)
        << "the tree covers the middle of its crown";

    // Leaning, the top moves sideways and the foot stays.
    snow->lean = 0.6f;
    // No step runs between setting the lean and taking this frame, so the scene is otherwise at
    // the moment shown in the first picture.
    const std::vector<std::uint8_t> leaning = draw(snow->frame(1));
    // This samples 15 percent of the way down from the top, where the crown still has some width.
    // A top at 60 and a foot at 160 give row 75.
    const int top = static_cast<int>(snow->treeTopScreen.y + 0.15f * (foot.y - snow->treeTopScreen.y));
    EXPECT_GT(testing::changedShare(pixels, leaning, W, H, x0, top - 2, x1, top + 2, 6), 0.2);
    EXPECT_LT(testing::changedShare(pixels, leaning, W, H, x0, static_cast<int>(foot.y) - 3, x1,
                                    static_cast<int>(foot.y), 6),
              0.2);
}

TEST_F(SnowCompose, StarSnowballAndSheepAllShow) {
    const frame::FrameData frame = snow->frame(1);
    const std::vector<std::uint8_t> pixels = draw(frame);
    ASSERT_FALSE(frame.sheep.empty());

    frame::FrameData noSheep = frame;
    noSheep.sheep.clear();
    const std::vector<std::uint8_t> bare = draw(noSheep);
    int shown = 0;
    for (const frame::SheepInstance& s : frame.sheep) {
        // The box sits above the sheep's place by 0.4 of place.z and scales with it. A z of 50
        // puts it 20 pixels up with r 6, so 13 by 13 pixels are compared; the floor of 1 keeps a
        // tiny sheep's box at 3 by 3.
        const int x = static_cast<int>(s.place.x), y = static_cast<int>(s.place.y - 0.4f * s.place.z);
        const int r = std::max(1, static_cast<int>(0.12f * s.place.z));
        if (testing::changedShare(bare, pixels, W, H, x - r, y - r, x + r + 1, y + r + 1, 4) > 0.4) ++shown;
    }
    // One sheep may fall short, for instance when something stands in front of it; of three sheep,
    // two must show.
    EXPECT_GE(shown, static_cast<int>(frame.sheep.size()) - 1);

    // The sorted sprites: without them the star's seat and the snowball's spot change.
    frame::FrameData noSprites = frame;
    // The ground sprites come first in the list and stay. The stack entries for sprites have to go
    // as well, since their ranges would point past the shortened list.
    noSprites.sprites.resize(static_cast<std::size_t>(frame.groundSprites));
    noSprites.stack.erase(std::remove_if(noSprites.stack.begin(), noSprites.stack.end(),
                                         [](const frame::StackItem& e) {
                                             return e.kind == frame::StackItem::Kind::sprites;
                                         }),
                          noSprites.stack.end());
    const std::vector<std::uint8_t> plain = draw(noSprites);
    const scene::float2 seat = snow->starSeatScreen();
    EXPECT_GT(testing::changedShare(plain, pixels, W, H, static_cast<int>(seat.x) - 2, static_cast<int>(seat.y) - 2,
                                    static_cast<int>(seat.x) + 3, static_cast<int>(seat.y) + 3, 4),
              0.3)
        << "the star on its seat";
    const auto ball = snow->snowballScreen();
    ASSERT_TRUE(ball);
    const int bx = static_cast<int>(ball->point.x), by = static_cast<int>(ball->point.y);
    EXPECT_GT(testing::changedShare(plain, pixels, W, H, bx - 1, by - 1, bx + 2, by + 2, 3), 0.3) << "the snowball";
}

TEST(SnowBakeTree, TheBakersCopyKeepsEveryRecordLaneForLane) {
    const scene::ChristmasTree& fir = scene::ChristmasTree::standard();
    const BakeTree copy = BakeTree::grown(fir.base, fir.sprays, fir.lumps, fir.lamps);
    // These sizes are asserted, not merely expected, because memcmp below reads as many bytes from
    // the copy as the scene's list holds.
    ASSERT_EQ(copy.sprays.size(), fir.sprays.size());
    ASSERT_EQ(copy.lumps.size(), fir.lumps.size());
    EXPECT_EQ(std::memcmp(copy.sprays.data(), fir.sprays.data(), fir.sprays.size() * sizeof(frame::NeedleSpray)), 0);
    EXPECT_EQ(std::memcmp(copy.lumps.data(), fir.lumps.data(), fir.lumps.size() * sizeof(frame::SnowLump)), 0);
    EXPECT_EQ(copy.lamps, fir.lamps);
    EXPECT_EQ(copy.base, fir.base);
}

// The scene in play, written to test-output/compose for a person to look at: a sheep lifted out of its hollow, the
// tree shaken down, the star carried off and the ball rolled. The shed snow and the new marks show in the picture.
TEST_F(SnowCompose, TheSceneInPlayShowsItsSnowAndMarks) {
    const std::vector<std::uint8_t> calm = draw(snow->frame(1));
    scene::ChristmasSimulation::Sheep& lifted = *snow->sheep[1];
    const auto f = snow->sheepScreen(lifted);
    ASSERT_TRUE(f);
    // The press lands above the sheep's screen point by 0.45 of its ppm: with 40 that is 18 pixels
    // up. The same point plus the drag offset is used for the release at the end.
    const scene::float2 hold{f->point.x, f->point.y - 0.45f * f->ppm};
    ASSERT_TRUE(snow->pointerDown(hold));
    snow->pointerDragged(hold + scene::float2{12, -20});
    for (int i = 0; i < 8; ++i) {
        // The lean velocity is overwritten before each step with the opposite sign, which jerks
        // the tree to and fro eight times.
        snow->leanVel = i % 2 == 0 ? 2.0f : -2.0f;
        snow->step(1.0f / 60);
    }
    ASSERT_GE(snow->powder.size(), 110u);
    const frame::FrameData frame = snow->frame(1);
    const std::vector<std::uint8_t> pixels = draw(frame);
    testing::writePng(pixels, W, H, "snow-play");
    // The whole picture is compared here, so at 320 by 200 more than 640 of the 64000 pixels must
    // differ.
    EXPECT_GT(testing::changedShare(calm, pixels, W, H, 0, 0, W, H, 6), 0.01);

    // The powder alone changes the picture round the tree.
    frame::FrameData noPowder = frame;
    noPowder.sprites.resize(static_cast<std::size_t>(frame.groundSprites));
    noPowder.stack.clear();
    for (const frame::StackItem& e : frame.stack) {
        if (e.kind != frame::StackItem::Kind::sprites) noPowder.stack.push_back(e);
    }
    const std::vector<std::uint8_t> clear = draw(noPowder);
    const scene::float2 foot = snow->treeFootScreen;
    const int r = static_cast<int>(2 * snow->treeHalfWidth);
    EXPECT_GT(testing::changedShare(clear, pixels, W, H, static_cast<int>(foot.x) - r, static_cast<int>(
                                        snow->treeTopScreen.y), static_cast<int>(foot.x) + r, static_cast<int>(foot.y),
                                    3),
              0.01);
    snow->pointerUp(hold + scene::float2{12, -20});
}

} // namespace
} // namespace fernlow::render
