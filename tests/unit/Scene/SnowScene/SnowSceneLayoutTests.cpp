/*
 * Builds the snow scene for several view sizes and seeds and checks how it is laid out: flock,
 * ball, footprints, snowfall and sky. The tests read the scene's own fields and turn to the
 * camera's projection where a rule is about what covers what on screen. makeSnow gives a scene for
 * a size and a seed, with defaults for tests that need neither, and run moves it on by a number of
 * seconds. The same size, theme and seed must give the same layout.
 */
#include "unit/Scene/SnowScene/SnowSceneFixture.h"

#include "Scene/Factory/SceneFactory.h"

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace snowtest;

TEST(SnowScene, TheChristmasKindMakesTheSnowScene) {
    auto scene = makeLiveScene({1440, 900}, Theme::christmas(), 3);
    auto* snow = dynamic_cast<ChristmasSimulation*>(scene.get());
    ASSERT_NE(snow, nullptr);
    EXPECT_GE(scene->population(), 6);
    EXPECT_TRUE(scene->keptFiles().empty());
}

TEST(SnowScene, FlockSizeFollowsTheViewsShape) {
    // Rows: 4.6 × width ÷ height, rounded, within 6 to 8. A row that finds no bed is left out, which happens on a
    // narrow view, where there is less snow beside the tree.
    struct Case {
        float2 size;
        int rows;
        int least;
    };
    // 1600 × 900 gives 4.6 × 1.78 = 8.18, so 8 rows; 1440 × 900 gives 7.36, so 7; 1200 × 900 gives
    // 6.13, so 6. At 800 × 1200 the product is 3.07 and the lower limit lifts it to 6, of which
    // two may go without a bed.
    for (const Case c : {Case{{1600, 900}, 8, 8}, Case{{1440, 900}, 7, 7}, Case{{1200, 900}, 6, 6},
                         Case{{800, 1200}, 6, 4}}) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            const auto snow = makeSnow(c.size, seed);
            EXPECT_LE(snow->population(), c.rows) << c.size.x << "x" << c.size.y << " seed " << seed;
            EXPECT_GE(snow->population(), c.least) << c.size.x << "x" << c.size.y << " seed " << seed;
        }
    }
}

TEST(SnowScene, FreshSceneIsCalmAndReportsItself) {
    const auto snow = makeSnow();
    ASSERT_EQ(snow->population(), 7);
    EXPECT_EQ(snow->sheep.front()->id, 2);
    EXPECT_EQ(snow->summary(), "sheep=7 awake=0 powder=0 ball=0.12");
    EXPECT_FALSE(snow->isLively());
    EXPECT_FALSE(snow->isDragging());
    for (const auto& s : snow->sheep) {
        EXPECT_EQ(s->mode, Snow::Mode::asleep);
        EXPECT_GE(s->cap, 0.55f);
        EXPECT_LE(s->cap, 1.0f);
        EXPECT_EQ(s->sink, 1);
        // One sheep in four faces the view more squarely; all are between 0.12 and 0.95 side-on.
        const float c = std::fabs(std::cos(s->heading));
        // The absolute cosine treats sheep facing left and right alike. The accepted bands are
        // 0.12 to 0.45 and 0.80 to 0.95, each widened by 0.001 for float rounding; a value such as
        // 0.6 fits neither.
        EXPECT_TRUE((c >= 0.119f && c <= 0.451f) || (c >= 0.799f && c <= 0.951f)) << c;
    }
    EXPECT_EQ(snow->flakes.size(), 110u);
    EXPECT_EQ(snow->bokeh.size(), 95u);
    EXPECT_EQ(snow->lampTwinkle.size(), ChristmasTree::standard().lamps.size());
    EXPECT_EQ(snow->snowball.phase, Snow::Snowball::Phase::resting);
}

TEST(SnowScene, SameSizeThemeAndSeedGiveTheSameLayout) {
    const auto a = makeSnow({1440, 900}, 42);
    const auto b = makeSnow({1440, 900}, 42);
    const auto c = makeSnow({1440, 900}, 43);
    // The lengths must match before the loop, because a's count is used to index b. Positions are
    // then compared exactly: the same seed has to repeat the same floats, not merely close ones.
    ASSERT_EQ(a->sheep.size(), b->sheep.size());
    for (std::size_t i = 0; i < a->sheep.size(); ++i) {
        EXPECT_EQ(a->sheep[i]->pos, b->sheep[i]->pos);
        EXPECT_EQ(a->sheep[i]->heading, b->sheep[i]->heading);
        EXPECT_EQ(a->sheep[i]->cap, b->sheep[i]->cap);
    }
    ASSERT_EQ(a->hollows.size(), b->hollows.size());
    for (std::size_t i = 0; i < a->hollows.size(); ++i) EXPECT_EQ(a->hollows[i].pos, b->hollows[i].pos);
    EXPECT_EQ(a->snowball.pos, b->snowball.pos);
    for (std::size_t i = 0; i < a->flakes.size(); ++i) EXPECT_EQ(a->flakes[i].pos, b->flakes[i].pos);
    for (std::size_t i = 0; i < a->bokeh.size(); ++i) EXPECT_EQ(a->bokeh[i].uv, b->bokeh[i].uv);
    EXPECT_NE(a->sheep.front()->pos, c->sheep.front()->pos);
    // The frames agree too.
    a->step(0.02f);
    b->step(0.02f);
    EXPECT_EQ(a->frame(2).sheep, b->frame(2).sheep);
}

TEST(SnowScene, BedsAndBallKeepClearOfTheTreeAndEachOther) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const auto snow = makeSnow({1600, 900}, seed);
        const float2 base = snow->tree.base.xz();
        for (std::size_t i = 0; i < snow->sheep.size(); ++i) {
            const float2 p = snow->sheep[i]->pos;
            EXPECT_GE(distance(p, base), 1.22f + 0.9f) << seed;
            // j stays below i, so each pair is measured once and no sheep is compared with itself.
            for (std::size_t j = 0; j < i; ++j) EXPECT_GE(distance(p, snow->sheep[j]->pos), 1.9f) << seed;
            // Nothing in front of the tree stands over its foot.
            const auto proj = snow->camera.project(Terrain::point(p.x, p.y));
            ASSERT_TRUE(proj);
            const float2 at = snow->size * proj->uv;
            // Screen y grows downwards. A sheep nearer than the tree is rejected only if it is
            // within 0.8 of the tree's half width and less than 9% of the view height below the
            // foot. On this 900-point view, one that is 81 points or more below the foot passes.
            const bool overFoot = proj->depth < snow->treeDepth &&
                                  std::fabs(at.x - snow->treeFootScreen.x) < 0.8f * snow->treeHalfWidth &&
                                  at.y < snow->treeFootScreen.y + 0.09f * snow->size.y;
            EXPECT_FALSE(overFoot) << seed;
        }
        const float2 ball = snow->snowball.pos;
        EXPECT_GE(distance(ball, base), 1.22f + 0.9f);
        for (const auto& s : snow->sheep) EXPECT_GE(distance(ball, s->pos), 1.4f) << seed;
    }
}

TEST(SnowScene, FootprintsLeadFromTheCornerToTheSheepNearestTheTree) {
    const auto snow = makeSnow();
    ASSERT_FALSE(snow->hollows.empty());
    ASSERT_LE(snow->hollows.size(), 60u);
    const Snow::Sheep* nearest = nullptr;
    for (const auto& s : snow->sheep) {
        if (!nearest || distance(s->pos, snow->tree.base.xz()) < distance(nearest->pos, snow->tree.base.xz())) {
            nearest = s.get();
        }
    }
    for (const Snow::Hollow& print : snow->hollows) {
        // An infinite life is what marks a print as permanent.
        EXPECT_TRUE(std::isinf(print.life));
        EXPECT_EQ(print.depth, 0.38f);
    }
    // Each print is nearer the sheep than the one before, give or take the side step.
    const float first = distance(snow->hollows.front().pos, nearest->pos);
    const float last = distance(snow->hollows.back().pos, nearest->pos);
    EXPECT_LT(last, 1.1f);
    EXPECT_GT(first, last);
    // Permanent prints never fade.
    run(*snow, 3);
    for (const Snow::Hollow& print : snow->hollows) EXPECT_EQ(print.age, 0);
}

TEST(SnowScene, TheSkyHasCloudsButNoSheep) {
    const auto snow = makeSnow();
    ASSERT_NE(snow->sky, nullptr);
    EXPECT_EQ(snow->sky->population(), 0);
    const frame::FrameData data = snow->frame(1);
    EXPECT_FALSE(data.clouds.empty());
}

} // namespace
} // namespace fernlow::scene

namespace fernlow::scene {
namespace {

TEST(SnowScene, ACollapsedViewStillMakesAWorkingScene) {
    // A height of 0 would turn width ÷ height into infinity and 0 ÷ 0 into NaN, so the scene has
    // to raise each side to at least 1. A press at (0.5, 0.5) is then still inside the view, and
    // the finite glow positions show that no such value got through to them.
    for (const float2 size : {float2{1440, 0}, float2{0, 0}, float2{-5, 300}}) {
        const auto snow = snowtest::makeSnow(size);
        EXPECT_GE(snow->size.x, 1);
        EXPECT_GE(snow->size.y, 1);
        snow->pointerMoved(float2{0.5f, 0.5f});
        snow->pointerDown({0.5f, 0.5f});
        snow->step(0.05f);
        const frame::FrameData data = snow->frame(2);
        for (const frame::GlowInstance& g : data.glows) EXPECT_TRUE(std::isfinite(g.pos.x));
    }
}

} // namespace
} // namespace fernlow::scene
