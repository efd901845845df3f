/*
 * Draws small synthetic frames through a Compositor and checks the result in two ways: by the
 * FrameRecord the compositor keeps of its last frame, and by the pixels read back from the target.
 * A test fills a FrameData, draws it over a hand-made meadow, then compares recorded draw calls
 * with the pipelines of the set that frame used, flat or deep. Since lastFrame() describes just
 * the latest draw, its checks must come before the next one. The static switches sparesBlades and
 * cutsShadowTiles outlive a test, so whoever changes them has to put them back.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Portraits/WardrobeStudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace fernlow::render {
namespace {

using frame::float4;
using frame::FrameData;
using frame::StackItem;

// The tests below place sheep, clouds and sample windows at fixed pixels, such as feet at (240,
// 150) or a window down to row 180. A smaller frame would push those places off the target.
constexpr int W = 320;
constexpr int H = 180;

FrameData litFrame() { return testing::litFrame(W, H); }
using testing::cloudOver;
using testing::sheepAt;

// Gives each test its own compositor, meadow and target, so that buffer sets, cached tiles and
// pipelines start afresh. The helpers read the record of the last frame and are therefore called
// after a draw.
class CompositorDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and skips the test body, so the lines below can rely on
        // having a device.
        ASSERT_TRUE(testing::composeGpu());
        Compositor::sparesBlades = false;
        compositor = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        meadow = testing::handMadeMeadow(W, H);
        into = testing::drawable(W, H);
    }
    void TearDown() override {
        // The switches are static and would carry over into the next test. Resetting them here
        // also covers a test that a failed ASSERT left halfway, for instance inside a loop that
        // had set sparesBlades to true.
        Compositor::sparesBlades = false;
        Compositor::cutsShadowTiles = true;
    }

    std::vector<std::uint8_t> draw(const FrameData& frame) {
        return testing::compose(*compositor, frame, meadow, into);
    }
    // Picks the set by what the last frame recorded, not by sparesBlades: a meadow without blades
    // takes the flat path even when the switch is off. The deep set is dereferenced only for a
    // deep frame.
    const Compositor::Pipelines& pipes() const {
        return compositor->lastFrame().deep ? *compositor->deep() : compositor->flat();
    }
    // Matches by pipeline address and returns copies in draw order, so a list taken here stays
    // valid after another frame replaces the record.
    std::vector<Compositor::DrawCall> callsOf(const std::shared_ptr<RenderPipeline>& pipeline) const {
        std::vector<Compositor::DrawCall> calls;
        for (const Compositor::DrawCall& call : compositor->lastFrame().draws) {
            if (call.pipeline == pipeline.get()) calls.push_back(call);
        }
        return calls;
    }
    // The plate grid's draws, whichever of its stages the frame's uniforms chose.
    std::vector<Compositor::DrawCall> gridCalls() const {
        std::vector<Compositor::DrawCall> calls;
        // Draws of the plateGrid stage come first in the result whatever their order in the frame.
        // With a cut grid, element 0 is thus the shadow stage's draw; the real order has to be
        // asked of firstIndexOf.
        for (const auto* grid : {&pipes().plateGrid, &pipes().plateGridTexel}) {
            const auto some = callsOf(*grid);
            calls.insert(calls.end(), some.begin(), some.end());
        }
        return calls;
    }
    // The position of the first draw with the pipeline in the frame's order, or -1.
    int firstIndexOf(const std::shared_ptr<RenderPipeline>& pipeline) const {
        const auto& draws = compositor->lastFrame().draws;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            if (draws[i].pipeline == pipeline.get()) return static_cast<int>(i);
        }
        return -1;
    }

    std::unique_ptr<Compositor> compositor;
    Meadow meadow;
    std::shared_ptr<Texture> into;
};

// With no records in the frame, what remains is one grid draw and three blade draws, four in all.
// The counts come from the meadow's field, so they hold for whatever size the hand-made field has.
TEST_F(CompositorDraw, EmptyFrameDrawsThePlateGridFromItsFirstRowAndTheLiveBlades) {
    const std::vector<std::uint8_t> pixels = draw(FrameData{});
    const Compositor::FrameRecord& record = compositor->lastFrame();
    EXPECT_TRUE(record.deep);
    EXPECT_TRUE(record.mainPass);
    EXPECT_TRUE(record.breezeDrawn);
    EXPECT_FALSE(record.pressDrawn) << "no presses, no press map";
    EXPECT_TRUE(callsOf(pipes().plateSky).empty());
    const auto grid = gridCalls();
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0].instances, meadow.field->height() + 1);
    EXPECT_EQ(grid[0].vertices, 2 * (meadow.field->width() + 2));
    // Three runs of 3, 2 and 1 segments.
    const auto blades = callsOf(pipes().blades);
    ASSERT_EQ(blades.size(), 3u);
    // A run with n segments takes 2n + 1 vertices: 3 segments give 7, 2 give 5 and 1 gives 3.
    EXPECT_EQ(blades[0].vertices, 7);
    EXPECT_EQ(blades[1].vertices, 5);
    EXPECT_EQ(blades[2].vertices, 3);
    EXPECT_EQ(record.draws.size(), 4u) << "nothing else is drawn";
    // Every pixel is written: the plate's halves come through.
    EXPECT_GT(testing::pixelAt(pixels, W, 10, 5).b, 150);
    // Row 5 lies in the upper half of the plate and row 175 in the lower one, so a blue value
    // above and a green one below show that both halves reached the target.
    EXPECT_GT(testing::pixelAt(pixels, W, 10, H - 5).g, 100);
}

// A sky share above zero takes whole rows from the grid and gives them to one sky quad. The grid
// itself never disappears: even a full sky leaves one instance.
TEST_F(CompositorDraw, SkyShareSplitsThePlateBetweenSkyQuadAndGrid) {
    struct Case {
        float share;
        bool sky;
        int gridInstances;
    };
    const int rows = meadow.field->height();
    // The share is held between 0 and 1, so 3 acts as 1 and -1 as 0. The row count is cut down to
    // a whole number before it is subtracted: 101 rows at a share of 0.5 would leave 101 - 50 + 1
    // = 52 instances.
    const Case cases[] = {{0.0f, false, rows + 1}, {0.5f, true, rows - static_cast<int>(rows * 0.5f) + 1},
                          {1.0f, true, 1}, {3.0f, true, 1}, {-1.0f, false, rows + 1}};
    for (const Case& c : cases) {
        FrameData frame = litFrame();
        frame.uniforms.counts.y = c.share;
        draw(frame);
        EXPECT_EQ(callsOf(pipes().plateSky).size(), c.sky ? 1u : 0u) << c.share;
        const auto grid = gridCalls();
        ASSERT_EQ(grid.size(), 1u);
        EXPECT_EQ(grid[0].instances, c.gridInstances) << c.share;
    }
}

// The grid's stage follows what the uniforms let the host know: no cloud shadow without shadows and strength; with
// them the grid is cut in two (the shadow stage where one may reach, the plate alone elsewhere); values the shader may
// read otherwise keep the stage that decides per pixel over the whole grid.
TEST_F(CompositorDraw, PlateGridStageFollowsTheFramesCloudShadows) {
    struct Case {
        const char* name;
        float shadows;
        float strength;
        float sunMap;
        float shadowX;
        std::shared_ptr<RenderPipeline> Compositor::Pipelines::*stage;
        bool cut;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A count of 0.9 is less than one whole shadow and selects the plain stage like 0. Infinities
    // and values that are not numbers give the host nothing to sort tiles by, so those rows expect
    // the deciding stage in one uncut draw.
    const Case cases[] = {
        {"no shadows", 0, 0.5f, 0, 0, &Compositor::Pipelines::plateGridTexel, false},
        {"less than one shadow", 0.9f, 0.5f, 0, 0, &Compositor::Pipelines::plateGridTexel, false},
        {"shadows without strength", 3, 0, 0, 0, &Compositor::Pipelines::plateGridTexel, false},
        {"shadows in the field's sunlight", 3, 0.5f, 1.5f, 0, &Compositor::Pipelines::plateGrid, true},
        {"shadows in the snow's sunlight", 3, 0.5f, 2, 0, &Compositor::Pipelines::plateGrid, true},
        {"a count that is not a number", nan, 0.5f, 0, 0, &Compositor::Pipelines::plateGrid, false},
        {"a strength that is not a number", 3, nan, 0, 0, &Compositor::Pipelines::plateGrid, false},
        {"a shadow's place that is not a number", 3, 0.5f, 0, nan, &Compositor::Pipelines::plateGrid, false},
        {"a shadow's place that is not finite", 3, 0.5f, 0, inf, &Compositor::Pipelines::plateGrid, false},
    };
    // Both paths are run because each draws with its own pipeline set; pipes() follows the path of
    // the frame just drawn.
    for (const bool spare : {true, false}) {
        Compositor::sparesBlades = spare;
        for (const Case& c : cases) {
            FrameData frame = litFrame();
            frame.uniforms.counts.x = c.shadows;
            frame.uniforms.shadowTint = {0.5f, 0.55f, 0.7f, c.strength};
            frame.uniforms.sunScreen.w = c.sunMap;
            // All eight entries get a finite place first, so that only the value set on the next
            // line can spoil one. Entry 1 lies within the count of 3 and is therefore among the
            // shadows the frame uses.
            for (int i = 0; i < 8; ++i) frame.uniforms.cloudShadow[i] = {0, -10, 0.1f, 0.6f};
            frame.uniforms.cloudShadow[1].x = c.shadowX;
            draw(frame);
            // The member pointer is applied to the set of the current path, which lets one table
            // serve both flat and deep. For a cut grid this finds the shadow stage's single draw,
            // and the total of two further down accounts for the plain stage.
            EXPECT_EQ(callsOf(pipes().*c.stage).size(), 1u) << c.name;
            EXPECT_EQ(compositor->lastFrame().gridCut, c.cut) << c.name;
            // Cut, the shadow stage comes first and the plate alone after it, each over the tiles sorted to it.
            EXPECT_EQ(gridCalls().size(), c.cut ? 2u : 1u) << c.name;
            if (c.cut) {
                EXPECT_LT(firstIndexOf(pipes().plateGrid), firstIndexOf(pipes().plateGridTexel)) << c.name;
                // The record holds -1 in place of an instance count for a draw over sorted tiles,
                // unlike the uncut grid, whose count is known from its rows.
                EXPECT_EQ(gridCalls()[0].instances, -1) << c.name;
            }
        }
    }
}

// The cut grid draws every pixel as the shadow stage over the whole grid does, wherever the shadows lie: none of
// them reaching the ground, one reaching a few tiles, one over everything, a shadow that lightens, shadows without
// strength between others, and a grid under a sky.
TEST_F(CompositorDraw, CutShadowedGridDrawsTheSamePixelsAsTheWholeGrid) {
    struct Case {
        const char* name;
        std::vector<float4> shadows;
        float skyShare;
    };
    const Case cases[] = {
        {"beyond the ground", {{500, -20, 0.2f, 0.8f}}, 0},
        {"over a few tiles", {{4, -20, 0.35f, 0.8f}}, 0},
        {"at the near edge", {{-20, -6, 0.25f, 0.9f}}, 0},
        {"over everything", {{0, -30, 0.001f, 0.7f}}, 0},
        {"of no size", {{0, -30, 0, 0.5f}}, 0},
        {"lightening", {{3, -15, 0.3f, -0.6f}}, 0},
        {"eight, some without strength",
         {{-15, -40, 0.3f, 0.6f}, {10, -10, 0.4f, 0}, {12, -12, 0.2f, 0.9f}, {0, -55, 0.5f, 0.4f},
          {900, 900, 1, 1}, {-5, -25, 0.15f, 0}, {20, -50, 0.25f, 0.7f}, {-25, -8, 0.6f, 1}},
         0},
        {"under a sky", {{0, -40, 0.2f, 0.8f}, {8, -12, 0.3f, 0.8f}}, 0.5f},
    };
    for (const bool spare : {true, false}) {
        Compositor::sparesBlades = spare;
        for (const Case& c : cases) {
            FrameData frame = litFrame();
            // The count is taken from the same list that fills the entries, so the two agree for
            // rows of one, two or eight shadows. Shadows without strength still count and keep
            // their place among the others.
            frame.uniforms.counts.x = static_cast<float>(c.shadows.size());
            frame.uniforms.counts.y = c.skyShare;
            frame.uniforms.shadowTint = {0.3f, 0.35f, 0.6f, 0.9f};
            for (std::size_t i = 0; i < c.shadows.size(); ++i) frame.uniforms.cloudShadow[i] = c.shadows[i];
            const std::vector<std::uint8_t> cut = draw(frame);
            // Checked between the two draws, because the second replaces the record. Without it
            // the comparison could pass with two whole grids and prove nothing about the cut.
            ASSERT_TRUE(compositor->lastFrame().gridCut) << c.name;
            Compositor::cutsShadowTiles = false;
            const std::vector<std::uint8_t> whole = draw(frame);
            // Switched back at once, so that the next case starts with a cut grid again.
            Compositor::cutsShadowTiles = true;
            EXPECT_FALSE(compositor->lastFrame().gridCut);
            // The bytes must match exactly; no tolerance is allowed, since a tile sorted to the
            // wrong stage may change just a few pixels by a little.
            EXPECT_TRUE(cut == whole) << c.name << (spare ? ", flat" : ", deep");
        }
    }
    // The shadows do show: the frame is not the plate alone.
    Compositor::sparesBlades = true;
    FrameData frame = litFrame();
    const std::vector<std::uint8_t> plain = draw(frame);
    frame.uniforms.counts.x = 1;
    frame.uniforms.shadowTint = {0.3f, 0.35f, 0.6f, 0.9f};
    frame.uniforms.cloudShadow[0] = {4, -20, 0.35f, 0.8f};
    // Equality alone would also hold if shadows were never drawn. More than one percent of the
    // lower half, rows 90 to 179, has to differ from the frame without shadows.
    EXPECT_GT(testing::changedShare(plain, draw(frame), W, H, 0, H / 2, W, H), 0.01);
}

// What the ground under the tiles can be is worked out once per field.
TEST_F(CompositorDraw, TilesAreWorkedOutOncePerField) {
    draw(litFrame());
    EXPECT_TRUE(compositor->lastFrame().tilesWorkedOut);
    draw(litFrame());
    EXPECT_FALSE(compositor->lastFrame().tilesWorkedOut);
    // The second meadow has the same size as the first, so the renewed work shows that the field
    // itself decides, not its dimensions.
    Meadow other = testing::handMadeMeadow(W, H);
    testing::compose(*compositor, litFrame(), other, into);
    EXPECT_TRUE(compositor->lastFrame().tilesWorkedOut);
}

// Reaches the flat path by both of its causes, first the switch and then a meadow without blades.
// The switch is turned off before the second draw so that the missing blades alone account for the
// result.
TEST_F(CompositorDraw, FlatPathWhenBladesAreSparedOrMissing) {
    Compositor::sparesBlades = true;
    draw(FrameData{});
    EXPECT_FALSE(compositor->lastFrame().deep);
    EXPECT_FALSE(compositor->lastFrame().breezeDrawn);
    EXPECT_TRUE(gridCalls().size() == 1u);
    Compositor::sparesBlades = false;
    meadow.blades.reset();
    draw(FrameData{});
    EXPECT_FALSE(compositor->lastFrame().deep);
}

// Three buffer sets are used in turn, so the frames take 0, 1, 2 and then 0 again. The count
// starts at 0 because the fixture makes a new compositor.
TEST_F(CompositorDraw, EveryFourthFrameReusesTheFirstBufferSet) {
    std::vector<int> sets;
    for (int i = 0; i < 4; ++i) {
        draw(FrameData{});
        sets.push_back(compositor->lastFrame().bufferSet);
    }
    EXPECT_EQ(sets, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(CompositorDraw, CloudsSplitIntoBackAndFrontAndGlowsIntoTheirSteps) {
    FrameData frame = litFrame();
    for (int i = 0; i < 3; ++i) {
        frame.puffs.push_back({{40.0f + 100 * i, 40, 20, 0}});
        // Each box surrounds its own puff: for i = 0 the puff sits at (40, 40) in the middle of a
        // box from 15 to 65. The clouds stand 100 pixels apart, so the boxes do not overlap.
        frame.clouds.push_back(cloudOver(15.0f + 100 * i, 15, 65.0f + 100 * i, 65, i));
    }
    struct Case {
        int frontCloudStart;
        int skyGlows, fieldGlows;
        std::size_t cloudDraws;
        int lastCloudInstances;
        std::size_t glowDraws;
    };
    // Glows: 5 records. No keys, so every cloud is drawn live.
    const Case cases[] = {
        {1, 1, 2, 2, 2, 3},  // back cloud 0; front clouds 1, 2; sky, field and remaining glows
        {9, 1, 2, 1, 3, 3},  // every cloud is a back cloud
        {0, 4, 4, 1, 3, 2},  // every cloud is a front cloud; field glows end at the last glow, none remain
    };
    for (int g = 0; g < 5; ++g) frame.glows.push_back({{30.0f * g, 20, 10, 0}, {1, 0.8f, 0.5f, 0.5f}, {}, {}});
    for (const Case& c : cases) {
        frame.frontCloudStart = c.frontCloudStart;
        frame.skyGlows = c.skyGlows;
        frame.fieldGlows = c.fieldGlows;
        draw(frame);
        const auto clouds = callsOf(pipes().cloud);
        ASSERT_EQ(clouds.size(), c.cloudDraws) << c.frontCloudStart;
        EXPECT_EQ(clouds.back().instances, c.lastCloudInstances);
        EXPECT_EQ(callsOf(pipes().glow).size(), c.glowDraws) << c.frontCloudStart;
        // Without keys the clouds cannot come from stored pictures, which keeps the live draw
        // counts above meaningful.
        EXPECT_FALSE(compositor->lastFrame().picturesUsed);
    }
}

TEST_F(CompositorDraw, RecordsBeyondCapacityAreDroppedAndStackRangesClamped) {
    FrameData frame = litFrame();
    // More records are added than the buffers take: the expected draws end at sheep 96 and sprite
    // 1280. The surplus is dropped quietly and the frame is still drawn.
    for (int i = 0; i < 100; ++i) frame.sheep.push_back(sheepAt(10.0f + 3 * i, 150, 20));
    for (int i = 0; i < 1300; ++i) frame.sprites.push_back({{10, 10, 2, 2}, {1, 1, 1, 0.1f}, {99, 0, 0, 0}, {}});
    // Ranges are clamped before drawing. Sprites from 1200 stop at 1280 and leave 80; sheep from
    // 90 stop at 96 and leave 6; a start of -5 becomes 0 and leaves sheep 0, 1 and 2. A range
    // starting at 1290 is empty and makes no draw at all.
    frame.stack = {StackItem::sprites(1200, 5000), StackItem::sheep(90, 200), StackItem::sheep(-5, 3),
                   StackItem::sprites(1290, 1300)};
    draw(frame);
    const auto sprites = callsOf(pipes().sprite);
    ASSERT_EQ(sprites.size(), 1u) << "the range past the capacity draws nothing";
    EXPECT_EQ(sprites[0].firstInstance, 1200);
    EXPECT_EQ(sprites[0].instances, 80);
    const auto sheep = callsOf(pipes().sheep);
    ASSERT_EQ(sheep.size(), 2u);
    // The draws keep the order of the stack, not of the indices, so the range from 90 comes before
    // the one from 0.
    EXPECT_EQ(sheep[0].firstInstance, 90);
    EXPECT_EQ(sheep[0].instances, 6);
    EXPECT_EQ(sheep[1].firstInstance, 0);
    EXPECT_EQ(sheep[1].instances, 3);
}

// A frame that names no stack still shows its sheep: all five go into a single instanced draw,
// placed after the blades and after the glow assigned to the field.
TEST_F(CompositorDraw, EmptyStackDrawsEverySheepInOneDrawAfterTheFieldGlows) {
    FrameData frame = litFrame();
    for (int i = 0; i < 5; ++i) frame.sheep.push_back(sheepAt(40.0f + 50 * i, 150, 30));
    frame.glows.push_back({{30, 20, 10, 0}, {1, 1, 1, 1}, {}, {}});
    frame.fieldGlows = 1;
    draw(frame);
    const auto sheep = callsOf(pipes().sheep);
    ASSERT_EQ(sheep.size(), 1u);
    EXPECT_EQ(sheep[0].instances, 5);
    EXPECT_GT(firstIndexOf(pipes().sheep), firstIndexOf(pipes().glow));
    EXPECT_GT(firstIndexOf(pipes().sheep), firstIndexOf(pipes().blades));
}

// Sky sprites and back clouds lie behind the stack's sheep, front clouds over them; a sheep shows where it stands.
TEST_F(CompositorDraw, LayersLieInTheirOrderAndASheepShowsWhereItStands) {
    FrameData frame = litFrame();
    frame.sheep.push_back(sheepAt(240, 150, 60));
    frame.sprites.push_back({{60, 30, 8, 8}, {1, 1, 1, 1}, {99, 0, 0, 0}, {}});
    frame.skySprites = 1;
    frame.stack = {StackItem::sheep(0, 1)};
    const std::vector<std::uint8_t> bare = draw(FrameData{});
    const std::vector<std::uint8_t> withSheep = draw(frame);
    EXPECT_LT(firstIndexOf(pipes().sprite), firstIndexOf(pipes().sheep));
    // The sheep's wool is above its feet at (240, 150): around 0.45 m up, 27 pixels.
    EXPECT_GT(testing::changedShare(bare, withSheep, W, H, 225, 115, 255, 135), 0.9);
    EXPECT_LT(testing::changedShare(bare, withSheep, W, H, 0, 100, 150, 180), 0.01) << "nothing far from it changed";
    const testing::Rgb wool = testing::meanOf(withSheep, W, H, 232, 120, 248, 130);
    EXPECT_GT(wool.luma(), testing::meanOf(bare, W, H, 232, 120, 248, 130).luma()) << "light wool over dark grass";

    // A front cloud over the sheep hides it.
    frame.puffs.push_back({{240, 125, 40, 0}});
    frame.clouds.push_back(cloudOver(190, 80, 290, 170, 0));
    // Index 0 puts the only cloud in front. With the default left alone, the test would depend on
    // which side that default places it.
    frame.frontCloudStart = 0;
    const std::vector<std::uint8_t> clouded = draw(frame);
    EXPECT_GT(firstIndexOf(pipes().cloud), firstIndexOf(pipes().sheep));
    // The sheep and the stack are emptied together, since the stack would otherwise still name
    // sheep 0. If the cloud truly covers the sheep, taking the sheep away hardly changes the
    // window behind the cloud.
    frame.sheep.clear();
    frame.stack.clear();
    const std::vector<std::uint8_t> cloudOnly = draw(frame);
    EXPECT_LT(testing::changedShare(clouded, cloudOnly, W, H, 230, 115, 250, 135, 3), 0.05);
}

// The press map is kept from frame to frame and drawn again when the count, a counted press or its
// lean differs from the last one. The order of the draws matters, because each is compared with
// the frame before it.
TEST_F(CompositorDraw, PressMapIsRedrawnOnlyWhenItsInputsChange) {
    FrameData frame = litFrame();
    frame.uniforms.pressCount = {1, 0, 0, 0};
    frame.uniforms.press[0] = {0, -12, 1, 1};
    draw(frame);
    EXPECT_TRUE(compositor->lastFrame().pressDrawn);
    draw(frame);
    EXPECT_FALSE(compositor->lastFrame().pressDrawn);
    // Only the lean changes here, while count and place stay the same, so the lean has to be part
    // of the comparison.
    frame.uniforms.pressLean[0] = {1, 0, 0, 0};
    draw(frame);
    EXPECT_TRUE(compositor->lastFrame().pressDrawn);
    // Entries past the count are no inputs.
    frame.uniforms.press[5] = {3, 3, 3, 3};
    draw(frame);
    EXPECT_FALSE(compositor->lastFrame().pressDrawn);
}

// A visit sends the scene into a background texture first and then draws that through the glass
// into the real target. The background and the ink mask exist only while frames need them, so the
// steps below follow one compositor from plain visit to ink, to no ink, to no visit.
TEST_F(CompositorDraw, VisitDrawsOffscreenThenThroughTheGlass) {
    FrameData frame = litFrame();
    frame.visit = frame::VisitUniforms{};
    frame.visit->glass = {1, 0, 0, 0};
    draw(frame);
    const Compositor::FrameRecord& record = compositor->lastFrame();
    ASSERT_TRUE(compositor->visitBackground);
    EXPECT_EQ(record.target, compositor->visitBackground.get());
    EXPECT_TRUE(record.visitDrawn);
    EXPECT_FALSE(record.inkDrawn);
    EXPECT_FALSE(compositor->inkMask) << "a visit without ink has no ink mask";
    EXPECT_FALSE(record.inkDropsBound);

    frame.ink = {{0.5f, 0.5f, 0.05f, 1}, {0.6f, 0.5f, 0.05f, 1}};
    struct Case {
        std::size_t drops;
        bool bound;
    };
    // Drops are bound only when there are exactly twelve. Both neighbours, 11 and 13, leave them
    // unbound, yet the ink itself is drawn in all three cases.
    for (const Case& c : {Case{11, false}, Case{12, true}, Case{13, false}}) {
        frame.inkDrops = std::vector<float4>(c.drops, float4{0.5f, 0.5f, 0.02f, 0});
        draw(frame);
        EXPECT_TRUE(compositor->lastFrame().inkDrawn);
        EXPECT_TRUE(compositor->inkMask);
        EXPECT_EQ(compositor->lastFrame().inkDropsBound, c.bound) << c.drops;
    }
    // The drops are left in the frame, which shows that the ink list alone decides whether the
    // mask is kept.
    frame.ink.clear();
    draw(frame);
    EXPECT_FALSE(compositor->inkMask);

    draw(litFrame());
    EXPECT_FALSE(compositor->visitBackground) << "the background goes with the visit";
    EXPECT_EQ(compositor->lastFrame().target, into.get());
}

TEST_F(CompositorDraw, ASizeChangeRemakesTheMultisampledTargetsBeforeItsMainPass) {
    draw(FrameData{});
    ASSERT_TRUE(compositor->deepColor);
    EXPECT_EQ(compositor->deepColor->width(), W);
    EXPECT_EQ(compositor->deepColor->sampleCount(), 4);
    const Texture* first = compositor->deepColor.get();
    draw(FrameData{});
    // The same address means that the texture was reused and not made again for a frame of equal
    // size.
    EXPECT_EQ(compositor->deepColor.get(), first) << "kept while the size holds";
    Meadow wide = testing::handMadeMeadow(400, 200);
    auto wider = testing::drawable(400, 200);
    // The compositor gets no notice of the new size beforehand; it has to see it from the frame's
    // target and remake colour and depth together before the main pass uses them.
    testing::compose(*compositor, FrameData{}, wide, wider);
    EXPECT_EQ(compositor->deepColor->width(), 400);
    EXPECT_EQ(compositor->deepDepth->width(), 400);
    EXPECT_TRUE(compositor->lastFrame().mainPass);
}

TEST_F(CompositorDraw, DogIsPortrayedAndSlippedIntoTheSheepAtItsIndex) {
    FrameData frame = litFrame();
    for (int i = 0; i < 3; ++i) frame.sheep.push_back(sheepAt(60.0f + 90 * i, 150, 40));
    frame.dog = std::vector<float4>(14);
    frame.dog[0] = {160, 160, 50, 0};
    frame.dog[1] = {0.5f, 0.45f, 1, 1};
    frame.dog[2] = {1, 1, 1, 0};
    frame.dog[3] = {40, 0.5f, 0, 0};
    // The index splits the stack's range of three sheep: sheep 0 and 1 are drawn first, then the
    // dog, then sheep 2. This gives the three draws checked below, with the dog in the middle.
    frame.dogIndex = 2;
    frame.stack = {StackItem::sheep(0, 3)};
    const std::vector<std::uint8_t> bare = draw(FrameData{});
    const std::vector<std::uint8_t> pixels = draw(frame);
    ASSERT_TRUE(compositor->hasPortrait());
    ASSERT_TRUE(compositor->portrait().targets());
    EXPECT_EQ(compositor->portrait().targets()->color->width(), 640);
    const auto& draws = compositor->lastFrame().draws;
    std::vector<const RenderPipeline*> order;
    for (const auto& call : draws) {
        // Other pipelines are left out, so that the order of sheep and dog can be checked without
        // depending on grid, blades or other draws.
        if (call.pipeline == pipes().sheep.get() || call.pipeline == pipes().collie.get()) order.push_back(call.pipeline);
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], pipes().collie.get());
    EXPECT_GT(testing::changedShare(bare, pixels, W, H, 150, 120, 175, 155), 0.3) << "the dog stands at its feet";

    // A pose shorter than fourteen vectors is no dog.
    frame.dog.resize(5);
    draw(frame);
    for (const auto& call : compositor->lastFrame().draws) EXPECT_NE(call.pipeline, pipes().collie.get());
}

// A meadow whose frames never draw a tree, a glow, a sprite, the dog or a visit holds none of their programs (a
// software renderer keeps megabytes for each): the first frame that draws one makes that one, in the set it draws
// with, and a host that prepares ahead has the frame find it made.
TEST_F(CompositorDraw, MakesEachOccasionalStageOnlyOnceAFrameDrawsIt) {
    using Member = std::shared_ptr<RenderPipeline> Compositor::Pipelines::*;
    // One row per occasional use: how to bring it into a frame, the stage it should cause, and the
    // Uses value it should give. The visit has no stage in the pipeline sets, as its programs are
    // held by the compositor itself, so its member pointer is null.
    struct Case {
        const char* name;
        void (*add)(FrameData&, Meadow&);
        Member stage;
        Compositor::Uses uses;
    };
    const Case cases[] = {
        {"a glow", [](FrameData& f, Meadow&) { f.glows.push_back({{30, 20, 10, 0}, {1, 1, 1, 1}, {}, {}}); },
         &Compositor::Pipelines::glow, {.glows = true}},
        {"a sprite",
         [](FrameData& f, Meadow&) {
             f.sprites.push_back({{60, 30, 8, 8}, {1, 1, 1, 1}, {99, 0, 0, 0}, {}});
             f.skySprites = 1;
         },
         &Compositor::Pipelines::sprite, {.sprites = true}},
        {"the tree",
         [](FrameData& f, Meadow& m) {
             // The tree needs its layer in the meadow, its draw in the frame and its place in the
             // stack, hence a function that may change both frame and meadow.
             m.tree = TreeLayer{testing::drawable(40, 60), TreeBox{100, 40, 40, 60}};
             f.tree = frame::TreeDraw{{100, 40, 40, 60}, {}, {1, 1, 1, 1}};
             f.stack = {StackItem::tree()};
         },
         &Compositor::Pipelines::tree, {.tree = true}},
        {"the dog",
         [](FrameData& f, Meadow&) {
             f.dog = std::vector<float4>(14);
             f.dog[0] = {160, 160, 50, 0};
             f.dog[1] = {0.5f, 0.45f, 1, 1};
         },
         &Compositor::Pipelines::collie, {.dog = true}},
        {"a visit", [](FrameData& f, Meadow&) { f.visit = frame::VisitUniforms{}; }, nullptr, {.visit = true}},
    };
    // A stage missing from this list would not be noticed if it were made too early, so a new
    // occasional stage belongs here as well as in the cases.
    const Member occasional[] = {&Compositor::Pipelines::glow, &Compositor::Pipelines::sprite,
                                 &Compositor::Pipelines::tree, &Compositor::Pipelines::collie};
    auto madeIn = [&](const Compositor::Pipelines& set) {
        std::vector<Member> made;
        for (Member m : occasional) {
            if (set.*m) made.push_back(m);
        }
        return made;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pipelines stay once they are made, so each case needs a new compositor; otherwise the
        // stages of earlier cases would still be found.
        compositor = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        // The copy takes the changes of this case. Adding the tree to the fixture's meadow would
        // let it reach the cases after it.
        Meadow drawnOver = meadow;
        draw(FrameData{});
        ASSERT_TRUE(compositor->deep());
        EXPECT_TRUE(madeIn(compositor->flat()).empty());
        EXPECT_TRUE(madeIn(*compositor->deep()).empty());
        EXPECT_FALSE(compositor->visitPipeline() || compositor->inkPipeline());

        FrameData frame = litFrame();
        c.add(frame, drawnOver);
        // Equality with the whole value shows that the row causes its own use and no other, which
        // the checks for a single made stage rely on.
        ASSERT_EQ(Compositor::Uses::of(frame, drawnOver), c.uses);
        testing::compose(*compositor, frame, drawnOver, into);
        ASSERT_TRUE(compositor->lastFrame().deep);
        EXPECT_TRUE(madeIn(compositor->flat()).empty()) << "only the set the frame drew with";
        const std::vector<Member> made = madeIn(*compositor->deep());
        if (c.stage) {
            ASSERT_EQ(made, std::vector<Member>{c.stage});
            EXPECT_FALSE(callsOf((*compositor->deep()).*c.stage).empty()) << "and it is drawn";
        } else {
            EXPECT_TRUE(made.empty());
            // A visit makes both of its programs together, although this frame holds no ink.
            EXPECT_TRUE(compositor->visitPipeline() && compositor->inkPipeline());
            EXPECT_TRUE(compositor->lastFrame().visitDrawn);
        }

        // Made ahead for both sets, a stage is the one the frame then draws with.
        compositor = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        // Preparing fills both sets, since the path is not known until a frame is drawn. The
        // addresses are noted before the draw, so a stage made a second time would show as a
        // changed address.
        compositor->prepare(c.uses);
        if (c.stage) {
            const RenderPipeline* flatAhead = (compositor->flat().*c.stage).get();
            const RenderPipeline* deepAhead = ((*compositor->deep()).*c.stage).get();
            ASSERT_TRUE(flatAhead && deepAhead);
            testing::compose(*compositor, frame, drawnOver, into);
            EXPECT_EQ(((*compositor->deep()).*c.stage).get(), deepAhead);
            EXPECT_EQ(madeIn(compositor->flat()), std::vector<Member>{c.stage});
        } else {
            EXPECT_TRUE(compositor->visitPipeline() && compositor->inkPipeline());
        }
    }
}

// Draws the dog without a compositor. The third component of the first pose vector selects the
// portrait: 600 gives 1600 by 1200, while 100 further down gives a width of 640.
TEST(ColliePortrait, LargeDogsGetTheLargePortrait) {
    ASSERT_TRUE(testing::composeGpu());
    ColliePortrait portrait(testing::composeGpu());
    EXPECT_GT(portrait.indexCount(), 1000);
    // The indices form triangles, three to each, so a remainder would mean an incomplete one.
    EXPECT_EQ(portrait.indexCount() % 3, 0);
    auto uniforms = testing::composeGpu()->makeBuffer(sizeof(frame::FrameUniforms), StorageMode::shared, "u");
    std::vector<float4> dog(14);
    dog[0] = {320, 400, 600, 0};
    dog[1] = {0.5f, 0.4f, 1, 0.6f};
    dog[3] = {120, 1, 0.3f, 0.5f};
    dog[4] = {0.8f, 0, 0, 0};
    auto commands = testing::composeGpu()->queue().commandBuffer();
    portrait.draw(dog, *uniforms, *commands);
    commands->commit();
    // The picture is read back by the host below, so the commands have to be finished first.
    commands->waitUntilCompleted();
    ASSERT_TRUE(portrait.targets());
    EXPECT_EQ(portrait.targets()->color->width(), 1600);
    EXPECT_EQ(portrait.targets()->position->height(), 1200);
    // The dog covers a fair part of its portrait, and not its corners.
    const std::vector<std::uint8_t> halves = portrait.targets()->color->read(0);
    int covered = 0;
    // A pixel takes 8 bytes, four 16-bit values, and the last of them starts at byte 6. The low
    // byte comes first; the shift binds tighter than the bitwise or, so the two bytes are joined
    // before the comparison with zero.
    for (std::size_t i = 6; i + 1 < halves.size(); i += 8) covered += (halves[i] | halves[i + 1] << 8) != 0 ? 1 : 0;
    // One twentieth of the portrait is 96,000 pixels.
    EXPECT_GT(covered, 1600 * 1200 / 20);
    EXPECT_EQ(halves[6] | halves[7] << 8, 0);
    // The vector gets one 16-bit element for every two bytes read, so the copy of halves.size()
    // bytes fills it exactly.
    WardrobeStudio::Picture picture{1600, 1200, std::vector<std::uint16_t>(halves.size() / 2)};
    std::memcpy(picture.halves.data(), halves.data(), halves.size());
    const PortraitImage image = WardrobeStudio::bitmap(picture);
    testing::writePortraitPng(image.rgba, image.width, image.height, "collie-portrait");

    // The same portrait object is drawn again with a smaller dog, so its targets have to shrink as
    // well as grow.
    dog[0].z = 100;
    commands = testing::composeGpu()->queue().commandBuffer();
    portrait.draw(dog, *uniforms, *commands);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(portrait.targets()->color->width(), 640);
}

} // namespace
} // namespace fernlow::render

namespace fernlow::render {
namespace {

// A meadow mostly hidden draws only its strip: the rows inside the region show the new frame as a whole frame would,
// the rest keeps what the target held.
TEST(CompositorRegion, AFrameLimitedToAStripLeavesTheRestAsItWas) {
    auto gpu = testing::composeGpu();
    ASSERT_TRUE(gpu);
    // The flat path, as on a software rasteriser; the deep path resolves its whole target and ignores regions.
    Compositor::sparesBlades = true;
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb);
    const Meadow meadow = testing::handMadeMeadow(W, H, false);
    FrameData before = litFrame();
    before.sheep.push_back(sheepAt(80, 150, 40));
    FrameData after = litFrame();
    after.sheep.push_back(sheepAt(240, 150, 40));
    // This sheep has its feet at row 30, inside the strip of rows 0 to 47; the others stand at row
    // 150. The two frames therefore differ on both sides of the split.
    after.sheep.push_back(sheepAt(160, 30, 40));

    auto whole = testing::drawable(W, H);
    const std::vector<std::uint8_t> wholeAfter = testing::compose(compositor, after, meadow, whole);
    auto target = testing::drawable(W, H);
    // The old frame is drawn into the target that the limited frame uses next, so its rows are
    // what must remain below the strip. The whole new frame goes to a target of its own.
    const std::vector<std::uint8_t> wholeBefore = testing::compose(compositor, before, meadow, target);
    constexpr int stripRows = 48;
    compositor.setRegion(Compositor::Region{0, 0, W, stripRows});
    const std::vector<std::uint8_t> limited = testing::compose(compositor, after, meadow, target);
    // A region stays in force until it is taken back.
    compositor.setRegion(std::nullopt);
    Compositor::sparesBlades = false;

    const std::size_t row = static_cast<std::size_t>(W) * 4;
    // One row is 320 * 4 = 1280 bytes, so the strip of 48 rows ends at byte 61,440. Bytes before
    // it belong to the new frame, bytes from it on to the old one.
    const std::size_t split = row * stripRows;
    ASSERT_NE(std::vector<std::uint8_t>(wholeBefore.begin() + static_cast<std::ptrdiff_t>(split), wholeBefore.end()),
              std::vector<std::uint8_t>(wholeAfter.begin() + static_cast<std::ptrdiff_t>(split), wholeAfter.end()))
        << "the frames must differ below the strip for the test to see anything";
    ASSERT_NE(std::vector<std::uint8_t>(wholeBefore.begin(), wholeBefore.begin() + static_cast<std::ptrdiff_t>(split)),
              std::vector<std::uint8_t>(wholeAfter.begin(), wholeAfter.begin() + static_cast<std::ptrdiff_t>(split)))
        << "and inside it";
    EXPECT_TRUE(std::equal(limited.begin(), limited.begin() + static_cast<std::ptrdiff_t>(split), wholeAfter.begin()))
        << "the strip is the new frame";
    EXPECT_TRUE(std::equal(limited.begin() + static_cast<std::ptrdiff_t>(split), limited.end(),
                           wholeBefore.begin() + static_cast<std::ptrdiff_t>(split)))
        << "below it the old frame stays";
}

} // namespace
} // namespace fernlow::render
