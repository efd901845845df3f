/*
 * Checks the snow layer over the pasture: how sprays and prints are stored within their limits,
 * and how draw turns them, the falling crystals, the furrows and the sheep's breath into sprites.
 * Most tests start from a layer emptied of its random snowfall, put in known items and read the
 * frame that draw filled. The view is measured in points and the frame in pixels, so expected
 * positions and sizes carry the scale passed to draw. The stack entries then tell which sprites
 * lie behind the sheep and which in front.
 */
#include "Frame/FrameCapacity.h"
#include "Scene/Snow/PastureSnow.h"

#include "unit/Scene/Pasture/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fernlow::scene {
namespace {

using frame::StackItem;
using testing::spritesOfShape;

constexpr float2 view{1000, 500};
// These are the numbers draw writes to shape.x; the tests pick out one kind of sprite by them.
constexpr float grainShape = 12;
constexpr float pressedShape = 13;
constexpr float breathShape = 14;

// A layer without its snowfall, so that each test puts in only what it looks at.
PastureSnow emptyLayer() {
    PastureSnow snow(view, 0);
    // The constructor fills the air with snow of its own, and this swaps it for nothing. Without
    // it the counts and first sprites checked below would include random flakes.
    snow.fillAir({}, 0);
    return snow;
}

// A crystal in the middle of the view, far above its floor, fully visible.
PastureSnow::Crystal visibleCrystal(float blur = 0.4f) {
    PastureSnow::Crystal c;
    c.p = {300, 0.5f * view.y};
    c.radius = 1.5f;
    c.alpha = 1;
    c.floor = view.y;
    c.blur = blur;
    return c;
}

// A still, grown, awake sheep standing near, with its head up.
frame::SheepInstance standingSheep(float scale) {
    frame::SheepInstance sheep;
    // Place is in pixels, so the scale given here must match the one passed to draw.
    sheep.place = {400 * scale, 420 * scale, 60 * scale, 0};
    sheep.pose = {1, 0, 0.2f, 0};
    sheep.state = {0, 1, 1, 0};
    return sheep;
}

TEST(PastureSnowSpray, ThrowsAtMostNinetySixGrains) {
    PastureSnow snow = emptyLayer();
    // A hundred are asked for and 96 fit. The second throw finds the layer full and must return
    // before it uses the random generator, or all later snow would change with it.
    snow.spray({100, 100}, 30, 100, false);
    EXPECT_EQ(snow.sprays().size(), 96u);
    const std::uint64_t state = snow.rng().state;
    snow.spray({100, 100}, 30, 5, true);
    EXPECT_EQ(snow.sprays().size(), 96u);
    EXPECT_EQ(snow.rng().state, state); // a dropped throw draws nothing
}

TEST(PastureSnowPress, TheOldestPrintGivesWayPastFiftyFour) {
    PastureSnow snow = emptyLayer();
    for (int i = 0; i < PastureSnow::maxPrints; ++i) {
        snow.press({static_cast<float>(i), 0}, 2, 4);
    }
    // The layer already holds prints at x = 0 to 53. The 55th pushes out the one at 0, so the
    // front is then the one at 1 and the order of age is kept.
    snow.press({500, 0}, 3, 4);
    ASSERT_EQ(snow.prints().size(), 54u);
    EXPECT_EQ(snow.prints().front().p.x, 1);
    EXPECT_EQ(snow.prints().back().p.x, 500);
    EXPECT_EQ(snow.prints().back().width, 3);
    EXPECT_EQ(snow.prints().back().age, 0);
}

TEST(PastureSnowSpray, ANarrowThrowIsTenPointsWide) {
    for (const bool falling : {false, true}) {
        SCOPED_TRACE(falling);
        PastureSnow snow = emptyLayer();
        // A width of 4 is raised to 10, so grains may land up to 4.4 from the centre.
        snow.spray({100, 200}, 4, 40, falling);
        for (const PastureSnow::Spray& grain : snow.sprays()) {
            EXPECT_LE(std::fabs(grain.p.x - 100), 4.4f + 1e-4f);
            EXPECT_EQ(grain.p.y, 200);
            EXPECT_LE(std::fabs(grain.v.x), 10);
            EXPECT_EQ(grain.gravity, falling ? 14 : 44);
            EXPECT_GE(grain.life, falling ? 0.7f : 0.25f);
            EXPECT_LT(grain.life, falling ? 1.52f : 0.61f);
            // Sizes follow the view's height against 900: at 500 the smallest grain is 0.85 × 500
            // / 900, about 0.47.
            EXPECT_GE(grain.radius, 0.85f * view.y / 900);
            // A splash flies up, a shower drifts down.
            if (falling) {
                EXPECT_GT(grain.v.y, 0);
            } else {
                EXPECT_LT(grain.v.y, 0);
            }
        }
    }
}

// Darker light shows fewer crystals: all of them in the day, every fifth at dusk, every eighth on Christmas Eve.
TEST(PastureSnowDraw, TheLightThinsTheAir) {
    struct Case {
        float lightMode;
        std::size_t flakes;
    };
    // The thinning starts afresh in each half of the air. Of 20 crystals every eighth leaves
    // numbers 0, 8 and 16, so two halves give 6, where counting through all 40 would give 5. Every
    // fifth leaves 4 per half, 8 in all.
    for (const Case c : {Case{0, 40}, Case{1, 8}, Case{2, 6}}) {
        SCOPED_TRACE(c.lightMode);
        PastureSnow snow = emptyLayer();
        snow.fillAir(std::vector<PastureSnow::Crystal>(40, visibleCrystal()), 20);
        frame::FrameData frame;
        frame.uniforms.sunRay.w = c.lightMode;
        snow.draw(frame, 2, {}, frame::FrameCapacity::sprites, std::nullopt);
        const auto flakes = spritesOfShape(frame, grainShape);
        ASSERT_EQ(flakes.size(), c.flakes);
        EXPECT_NEAR(flakes[0].color.w, 0.88f, 1e-6);
        // The point (300, 250) doubles to (600, 500). The radius of 1.5 becomes 3 in one direction
        // and 0.99 × 3 = 2.97 in the other.
        EXPECT_EQ(flakes[0].pos, (frame::float4{600, 500, 3, (0.78f + 0.21f) * 1.5f * 2}));
        // Half of them behind the sheep, half in front.
        ASSERT_EQ(frame.stack.size(), 3u);
        EXPECT_EQ(frame.stack[0], StackItem::sprites(0, static_cast<int>(c.flakes / 2)));
        EXPECT_EQ(frame.stack[1], StackItem::sheep(0, 0));
        EXPECT_EQ(frame.stack[2], StackItem::sprites(static_cast<int>(c.flakes / 2), static_cast<int>(c.flakes)));
    }
}

TEST(PastureSnowDraw, FarFlakesCarryADepthCueAndLensFlakesAFixedOne) {
    PastureSnow snow = emptyLayer();
    std::vector<PastureSnow::Crystal> air{visibleCrystal(1), visibleCrystal(0.4f)};
    air[1].floor = 0.6f * view.y;
    air[1].p.y = 0.3f * view.y;
    snow.fillAir(air, 0);
    frame::FrameData frame;
    snow.draw(frame, 1, {}, frame::FrameCapacity::sprites, std::nullopt);
    ASSERT_EQ(frame.sprites.size(), 2u);
    // The crystal with blur 1 gets the fixed cue of 3. The other one's cue comes from its floor,
    // at 0.6 of the view: 5 / 0.2 = 25.
    EXPECT_EQ(frame.sprites[0].extra, (frame::float4{0, 1, 3, 0}));
    EXPECT_FLOAT_EQ(frame.sprites[1].extra.z, 5 / 0.2f);
}

TEST(PastureSnowDraw, FurrowsPowderPressesAndPrints) {
    PastureSnow snow = emptyLayer();
    snow.wake().push_back({{100, 400}, 0.5f, 12, 0.8f, 0});
    snow.wake().push_back({{100, 400}, 0.5f, 12, 0.8f, 0.74f}); // spent
    PastureSnow::Spray powder;
    powder.p = {120, 410};
    powder.radius = 2;
    powder.life = 0.4f;
    powder.age = 0.2f;
    snow.crystals().push_back(powder);
    snow.prints().push_back({{50, 60}, 10, 10, 5});
    Guests::Mark mark;
    mark.point = {700, 450};
    mark.press = 0.5f;
    Guests::Mark lifted;
    lifted.point = {720, 450};
    frame::FrameData frame;
    snow.draw(frame, 2, {mark, lifted}, frame::FrameCapacity::sprites, std::nullopt);

    // One sprite each for the fresh furrow, the powder, the pressed mark and the print. The spent
    // furrow and the lifted mark, whose press is left at its default, add none.
    ASSERT_EQ(frame.sprites.size(), 4u);
    const frame::SpriteInstance& wake = frame.sprites[0];
    EXPECT_EQ(wake.pos, (frame::float4{200, 800, 0.92f * 12 * 2, 0.92f * 12 * 2}));
    EXPECT_EQ(wake.color, (frame::float4{1.0f, 0.968f, 0.942f, 0.8f}));
    EXPECT_EQ(wake.shape, (frame::float4{18, 0, 0.5f, 0}));
    EXPECT_EQ(frame.sprites[1].shape, (frame::float4{19, 0, 2, 0}));
    // The powder is 0.2 s into a life of 0.4 s. At this half-way point it keeps three quarters of
    // its 0.87, about 0.65.
    EXPECT_NEAR(frame.sprites[1].color.w, 0.87f * 0.75f, 1e-6);
    EXPECT_EQ(frame.sprites[2].shape.x, pressedShape); // the file's press
    EXPECT_FLOAT_EQ(frame.sprites[2].color.w, 0.23f);
    // A mark's size follows the view and not the mark: 0.044 × 500 × 2 = 44 pixels.
    EXPECT_FLOAT_EQ(frame.sprites[2].pos.z, 0.044f * view.y * 2);
    EXPECT_EQ(frame.sprites[3].shape.x, pressedShape); // the hoof print, half-way through its life
    EXPECT_FLOAT_EQ(frame.sprites[3].color.w, 0.185f);
    EXPECT_FLOAT_EQ(frame.sprites[3].pos.w, 3.6f * 2);
}

TEST(PastureSnowDraw, AtTheLimitOnlyTheRoomGoesIn) {
    PastureSnow snow = emptyLayer();
    snow.fillAir(std::vector<PastureSnow::Crystal>(10, visibleCrystal()), 5);
    snow.spray({300, 300}, 20, 10, false);
    frame::FrameData frame;
    // The frame is full before the layer draws, so the flakes and the spray are left out.
    frame.sprites.resize(10);
    frame.sheep.resize(3);
    frame::SpriteInstance room{{500, 300, 100, 90}, {0.5f, 0.5f, 0.5f, 1}, {17, 0, 0, 0}, {0.8f, 200, 0, 0}};
    snow.draw(frame, 1, {}, 10, room);
    // The room and its front part go in past the limit of 10, making 12 sprites.
    ASSERT_EQ(frame.sprites.size(), 12u);
    EXPECT_EQ(frame.sprites[10], room);
    const frame::SpriteInstance& front = frame.sprites[11];
    // The front part takes its size from the 200 in the room's extra.y: 82 by 50 pixels.
    EXPECT_EQ(front.pos, (frame::float4{500, 300, 0.41f * 200, 0.25f * 200}));
    EXPECT_EQ(front.color, room.color);
    EXPECT_EQ(front.shape, (frame::float4{20, 0, 0, 0}));
    EXPECT_EQ(front.extra, (frame::float4{0, 200, 0, 0}));
    // The split at 11 puts the earlier sprites and the room behind the three sheep and the front
    // part before them.
    EXPECT_EQ(frame.stack,
              (std::vector{StackItem::sprites(0, 11), StackItem::sheep(0, 3), StackItem::sprites(11, 12)}));
}

// A near sheep standing still with its head up breathes out three small puffs in the cold; any other does not.
TEST(PastureSnowDraw, BreathOfAStandingSheep) {
    struct Case {
        const char* what;
        void (*change)(frame::SheepInstance&);
        std::size_t puffs;
    };
    // Each case after the first changes a single value of the standing sheep, so a missing puff
    // points to that one condition. For the far sheep, place.z falls from 120 to 0.043 × 500 × 2 =
    // 43.
    const Case cases[] = {
        {"standing", [](frame::SheepInstance&) {}, 3},
        {"walking", [](frame::SheepInstance& s) { s.tint.w = 0.5f; }, 0},
        {"grazing", [](frame::SheepInstance& s) { s.pose.z = 0.6f; }, 0},
        {"asleep", [](frame::SheepInstance& s) { s.snow.y = 0.2f; }, 0},
        {"hopping", [](frame::SheepInstance& s) { s.extra.w = 0.1f; }, 0},
        {"arriving", [](frame::SheepInstance& s) { s.state.x = 0.2f; }, 0},
        {"turned away", [](frame::SheepInstance& s) { s.pose.y = -0.18f; }, 0},
        {"far", [](frame::SheepInstance& s) { s.place.z = 0.043f * view.y * 2; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PastureSnow snow = emptyLayer();
        snow.wind().clock = 0.5; // half a second into the breath
        frame::FrameData frame;
        frame.sheep.push_back(standingSheep(2));
        c.change(frame.sheep.back());
        snow.draw(frame, 2, {}, frame::FrameCapacity::sprites, std::nullopt);
        const auto puffs = spritesOfShape(frame, breathShape);
        ASSERT_EQ(puffs.size(), c.puffs);
        if (c.puffs == 0) {
            continue;
        }
        // The first puff is the farthest out: q = 0.5 × 0.83.
        const float q = 0.5f * 0.83f;
        // With q = 0.415 the puff has faded to 0.585 × 0.15, about 0.088, and has grown to 120 ×
        // 0.1076, about 12.9 pixels. A puff thins as it spreads.
        EXPECT_FLOAT_EQ(puffs[0].color.w, (1 - q) * 0.15f);
        EXPECT_FLOAT_EQ(puffs[0].shape.z, q);
        EXPECT_FLOAT_EQ(puffs[0].pos.z, 60 * (0.035f + 0.175f * q) * 2);
        EXPECT_GT(puffs[0].pos.x, puffs[2].pos.x); // blown forward from the mouth
    }
    // Between breaths nothing shows.
    PastureSnow snow = emptyLayer();
    // The clock alone decides this: the same sheep that breathed at 0.5 shows nothing at 2.
    snow.wind().clock = 2;
    frame::FrameData frame;
    frame.sheep.push_back(standingSheep(2));
    snow.draw(frame, 2, {}, frame::FrameCapacity::sprites, std::nullopt);
    EXPECT_TRUE(spritesOfShape(frame, breathShape).empty());
}

TEST(PastureSnowDraw, DrawingChangesNothing) {
    // The full snowfall is kept here, because the comparison below reads the first crystal.
    PastureSnow snow(view, 0);
    snow.spray({300, 300}, 20, 10, false);
    const PastureSnow before = snow;
    frame::FrameData frame;
    snow.draw(frame, 2, {}, frame::FrameCapacity::sprites, std::nullopt);
    EXPECT_EQ(snow.rng().state, before.rng().state);
    EXPECT_EQ(snow.sprays().size(), before.sprays().size());
    EXPECT_EQ(snow.air()[0].p, before.air()[0].p);
    // Something must have been drawn, or the unchanged state would prove nothing.
    EXPECT_FALSE(frame.sprites.empty());
}

} // namespace
} // namespace fernlow::scene
