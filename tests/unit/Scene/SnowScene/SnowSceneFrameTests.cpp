/*
 * Checks the frame that the snow scene produces: which sprites are ground hollows, how the stack
 * orders sheep, sprites and tree by depth, and how glows, hollows and the snowball vary with the
 * scene's state. The helpers find a stack entry from a sprite's index, since the order on screen
 * is that of the stack. Tests set the scene's public fields and ask for a new frame, so each
 * change shows in the next call.
 */
#include "unit/Scene/SnowScene/SnowSceneFixture.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

using namespace snowtest;
using frame::StackItem;

// The stack entries in order, with the kind of each sprite entry's records.
int treeIndex(const frame::FrameData& data) {
    for (std::size_t i = 0; i < data.stack.size(); ++i) {
        if (data.stack[i].kind == StackItem::Kind::tree) return static_cast<int>(i);
    }
    return -1;
}

// Index of the stack entry that holds a sprite record.
int entryOfSprite(const frame::FrameData& data, int sprite) {
    for (std::size_t i = 0; i < data.stack.size(); ++i) {
        const StackItem& e = data.stack[i];
        // An entry covers its records from lower up to but not including upper, so a sprite on a
        // border belongs to the later entry.
        if (e.kind == StackItem::Kind::sprites && sprite >= e.lower && sprite < e.upper) return static_cast<int>(i);
    }
    return -1;
}

int starSprite(const frame::FrameData& data) {
    for (std::size_t i = 0; i < data.sprites.size(); ++i) {
        if (data.sprites[i].shape.x == 3) return static_cast<int>(i);
    }
    return -1;
}

TEST(SnowSceneFrame, HollowsComeFirstAndEverythingElseIsInTheStackOnce) {
    const auto snow = makeSnow();
    // The burst puts loose snow in the air away from the tree, so the sorted part of the sprites
    // has more than the standing items.
    snow->burst(snow->tree.base + float3{3, 0, 3}, 10, 0, {1, 1, 1});
    snow->step(0.02f);
    const frame::FrameData data = snow->frame(2);
    ASSERT_GT(data.groundSprites, 0);
    EXPECT_LE(data.groundSprites, static_cast<int>(snow->hollows.size()));
    for (int i = 0; i < static_cast<int>(data.sprites.size()); ++i) {
        // This holds in both directions: the first groundSprites records are all hollows, and no
        // hollow turns up after them.
        EXPECT_EQ(data.sprites[i].shape.x == 1, i < data.groundSprites) << i;
    }
    // The stack covers every sheep and every sorted sprite exactly once, and the tree once.
    int sheepCovered = 0, spritesCovered = 0, trees = 0;
    for (const StackItem& e : data.stack) {
        if (e.kind == StackItem::Kind::tree) ++trees;
        if (e.kind == StackItem::Kind::sheep) sheepCovered += e.upper - e.lower;
        if (e.kind == StackItem::Kind::sprites) {
            EXPECT_GE(e.lower, data.groundSprites);
            spritesCovered += e.upper - e.lower;
        }
    }
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(sheepCovered, static_cast<int>(data.sheep.size()));
    EXPECT_EQ(spritesCovered, static_cast<int>(data.sprites.size()) - data.groundSprites);
    EXPECT_EQ(data.sheep.size(), snow->sheep.size());
    // Sheep are drawn farthest first.
    for (std::size_t i = 1; i < data.sheep.size(); ++i) EXPECT_GE(data.sheep[i - 1].depth.x, data.sheep[i].depth.x);

    ASSERT_TRUE(data.tree);
    EXPECT_EQ(data.tree->bend.x, snow->treeFootScreen.y * 2);
    EXPECT_EQ(data.underBlades, 1.0f);
    EXPECT_EQ(data.uniforms.cursor.z, 1.15f);
    // The sun's direction must be a unit vector; 1e-5 allows for float rounding.
    EXPECT_NEAR(std::hypot(data.uniforms.sunScreen.x, data.uniforms.sunScreen.y, data.uniforms.sunScreen.z), 1,
                1e-5);
    EXPECT_EQ(data.uniforms.counts.x, 0);
}

TEST(SnowSceneFrame, TheSeatedStarSitsJustBeforeTheTreeAndACarriedOneOverEverything) {
    const auto snow = makeSnow();
    frame::FrameData data = snow->frame(1);
    int star = starSprite(data);
    ASSERT_GE(star, 0);
    // Later entries are drawn over earlier ones, so the place right after the tree puts the star
    // directly in front of it.
    EXPECT_EQ(entryOfSprite(data, star), treeIndex(data) + 1);

    ASSERT_TRUE(snow->pointerDown(snow->starSeatScreen()));
    // The star has to be taken from its seat first; the half second of steps then passes before
    // the frame is read.
    snow->pointerDragged(snow->starSeatScreen() + float2{300, 300});
    run(*snow, 0.5f);
    data = snow->frame(1);
    star = starSprite(data);
    ASSERT_GE(star, 0);
    EXPECT_EQ(star, static_cast<int>(data.sprites.size()) - 1);
    EXPECT_EQ(entryOfSprite(data, star), static_cast<int>(data.stack.size()) - 1);
}

TEST(SnowSceneFrame, SheepAtOneDepthKeepTheirOrderInOneEntry) {
    const auto snow = makeSnow();
    // Two sheep at one spot, so at one depth, with nothing else near them.
    snow->sheep.resize(2);
    snow->sheep[1]->pos = snow->sheep[0]->pos;
    const frame::FrameData data = snow->frame(1);
    ASSERT_EQ(data.sheep.size(), 2u);
    // The seed travels in state.w and shows which sheep is which. At equal depth the sort has to
    // keep the scene's order, or the two could swap places between frames.
    EXPECT_EQ(data.sheep[0].state.w, snow->sheep[0]->seed);
    EXPECT_EQ(data.sheep[1].state.w, snow->sheep[1]->seed);
    const auto entry = std::find_if(data.stack.begin(), data.stack.end(),
                                    [](const StackItem& e) { return e.kind == StackItem::Kind::sheep; });
    ASSERT_NE(entry, data.stack.end());
    EXPECT_EQ(*entry, StackItem::sheep(0, 2));
}

TEST(SnowSceneFrame, LampsFacingAwayGiveNoGlowAndALitTreeBrightensTheRest) {
    const auto snow = makeSnow();
    const ChristmasTree& tree = snow->tree;
    // Lamps turned slightly away, down to −0.15, still count as glowing.
    const auto facing = std::count_if(tree.lampFacing.begin(), tree.lampFacing.end(), [](float f) { return f > -0.15f; });
    frame::FrameData data = snow->frame(1);
    // What remains after the facing lamps, one further glow and the bokeh is the flakes. The count
    // is unsigned, so too few glows would wrap to a huge number and fail the check below.
    const std::size_t visibleFlakes = data.glows.size() - static_cast<std::size_t>(facing) - 1 - snow->bokeh.size();
    EXPECT_LE(visibleFlakes, snow->flakes.size());
    const float before = data.glows.front().color.w;
    // The lamps come first, each in the theme's lamp colour.
    EXPECT_EQ(data.glows.front().color.x, Theme::christmas().lampColor.x);

    snow->treeGlow = 1;
    data = snow->frame(1);
    EXPECT_NEAR(data.glows.front().color.w, before * 1.25f, 1e-4f);
}

TEST(SnowSceneFrame, HollowsFadeOverTheSecondHalfOfTheirLife) {
    const auto snow = makeSnow();
    // The scene's own hollows go first, so that the bed is the one ground sprite and sits at index
    // 0.
    snow->hollows.clear();
    Snow::Hollow bed;
    bed.pos = snow->sheep[0]->pos;
    bed.size = {0.42f, 0.62f};
    bed.depth = 1;
    bed.life = 40;
    snow->hollows.push_back(bed);
    struct Case {
        float age;
        float alpha;
    };
    // With a life of 40 the fade starts at 20. At 30 half of the remaining 20 seconds is left, so
    // alpha is 0.5; at 39.9 it is 0.1 / 20 = 0.005, within the tolerance of zero.
    for (const Case c : {Case{0, 1}, Case{20, 1}, Case{30, 0.5f}, Case{39.9f, 0}}) {
        snow->hollows[0].age = c.age;
        const frame::FrameData data = snow->frame(1);
        ASSERT_EQ(data.groundSprites, 1);
        EXPECT_NEAR(data.sprites[0].color.w, c.alpha, 0.01f) << c.age;
    }
}

TEST(SnowSceneFrame, AnAppearingBallGrowsIntoView) {
    const auto snow = makeSnow();
    // Draws a new frame on each call, so it follows the changes made to the ball between calls.
    const auto ballSprite = [&]() -> std::optional<frame::SpriteInstance> {
        const frame::FrameData data = snow->frame(1);
        for (const auto& s : data.sprites) {
            if (s.shape.x == 2) return s;
        }
        return std::nullopt;
    };
    // The full size has to be measured before the phase changes, as the half-grown ball is
    // compared with it.
    const float full = ballSprite()->pos.w;
    snow->snowball.phase = Snow::Snowball::Phase::appearing;
    snow->snowball.phaseTime = 0;
    // At the very start there is no sprite at all, not one of zero size. Half-way through, both
    // height and opacity are at a half.
    EXPECT_FALSE(ballSprite());
    snow->snowball.phaseTime = 0.5f;
    ASSERT_TRUE(ballSprite());
    EXPECT_NEAR(ballSprite()->pos.w, 0.5f * full, 1e-3f);
    EXPECT_NEAR(ballSprite()->color.w, 0.5f, 1e-6f);
}

} // namespace
} // namespace fernlow::scene
