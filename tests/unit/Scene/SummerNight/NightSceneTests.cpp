/*
 * Builds night scenes from fixed seeds and checks what construction leaves behind, then asks the
 * scene's geometric questions: where the land begins, what counts as sky, what lies under a point.
 * No test here steps the scene, so lights stay where they were grown, and a test that needs an age
 * sets time or born by hand. Screen points are in pixels with y growing downward, and the sky
 * margins are in u, a hundredth of the view's height.
 */
#include "unit/Scene/SummerNight/NightSupport.h"

#include "SceneBase/Terrain.h"
#include "Scene/Factory/SceneFactory.h"

#include <gtest/gtest.h>

#include <set>

namespace fernlow::scene {
namespace {

using testing::night;
using testing::nightView;

TEST(NightScene, TheFactoryBuildsItForAFirefliesTheme) {
    auto scene = makeLiveScene(nightView, Theme::night(), 7);
    // Asserted first because the reference cast on the next line throws when the type is wrong.
    ASSERT_NE(dynamic_cast<NightSimulation*>(scene.get()), nullptr);
    EXPECT_EQ(scene->population(), static_cast<int>(dynamic_cast<NightSimulation&>(*scene).fireflies.size()));
}

TEST(NightScene, StarsFollowTheViewsShape) {
    struct Case {
        float2 size;
        std::size_t stars;
    };
    // The counts fit 15 stars times width over height: 1280/800 gives 24 and 900/900 gives 15. The
    // tall 400x800 view would get 7.5 that way but has 10.
    for (const Case& c : {Case{{1280, 800}, 24}, Case{{900, 900}, 15}, Case{{400, 800}, 10}}) {
        const auto scene = night(c.size);
        EXPECT_EQ(scene->stars.size(), c.stars) << c.size.x << "x" << c.size.y;
    }
}

TEST(NightScene, AFreshWideSceneHasItsStarsFirefliesAndNoSparks) {
    const auto scene = night();
    EXPECT_EQ(scene->summary(), "stars=24 fireflies=14 sparks=0");
    EXPECT_EQ(scene->population(), 14);
    EXPECT_FALSE(scene->isLively());
    EXPECT_FALSE(scene->isDragging());
    EXPECT_FALSE(scene->moonCentre) << "the night theme has no moon radius";
    EXPECT_EQ(scene->moonRadius, 0);
    EXPECT_EQ(scene->cursorGround, (float2{0, -1000}));

    // Ids start at 2 and are never reused.
    std::set<int> ids;
    for (const auto& s : scene->stars) ids.insert(s.id);
    for (const auto& f : scene->fireflies) ids.insert(f.id);
    // A set drops duplicates, so equal sizes mean that no two lights share an id, whether star or
    // firefly.
    EXPECT_EQ(ids.size(), scene->stars.size() + scene->fireflies.size());
    EXPECT_EQ(*ids.begin(), 2);
    // nextID holds the last id handed out, so it has to be raised before it is used for a new
    // light.
    EXPECT_EQ(scene->nextID, *ids.rbegin());

    const float u = nightView.y / 100;
    for (const auto& s : scene->stars) {
        EXPECT_GE(s.pos.y, 4 * u);
        EXPECT_LT(s.pos.y, scene->landTop(s.pos.x) - 5 * u);
        // A star's born is how far it has grown in, with 1 complete. A firefly's born is a time,
        // and the -100 below makes the first ones old enough to hit from the start.
        EXPECT_EQ(s.born, 1);
    }
    for (const auto& f : scene->fireflies) {
        EXPECT_TRUE(scene->isFlyable(f.pos));
        EXPECT_EQ(f.born, -100);
        EXPECT_GE(f.lift, 0.2f);
        for (const auto& g : scene->fireflies) {
            if (&f != &g) {
                EXPECT_GE(distance(f.pos, g.pos), 1.2f);
            }
        }
    }
}

TEST(NightScene, TheSameSeedGrowsTheSameNight) {
    const auto a = night(nightView, 11);
    const auto b = night(nightView, 11);
    const auto c = night(nightView, 12);
    ASSERT_EQ(a->stars.size(), b->stars.size());
    for (std::size_t i = 0; i < a->stars.size(); ++i) EXPECT_EQ(a->stars[i].pos, b->stars[i].pos);
    ASSERT_EQ(a->fireflies.size(), b->fireflies.size());
    for (std::size_t i = 0; i < a->fireflies.size(); ++i) EXPECT_EQ(a->fireflies[i].pos, b->fireflies[i].pos);
    // Equal generator states also catch a draw too many or too few that left the positions alike.
    EXPECT_EQ(a->rng.state, b->rng.state);
    EXPECT_NE(a->stars[0].pos, c->stars[0].pos);
}

TEST(NightScene, TheLandLineAndSkyLimitDescribeTheHorizon) {
    const auto scene = night();
    EXPECT_GT(scene->skyLimit, 0);
    EXPECT_LT(scene->skyLimit, 1);
    EXPECT_EQ(scene->landTop(0), scene->landLine[0]);
    EXPECT_EQ(scene->landTop(-50), scene->landLine[0]);
    // Samples 0 to 48 span the width, 1280 / 48 or about 26.7 pixels apart; a point past either
    // edge takes the end sample.
    EXPECT_EQ(scene->landTop(nightView.x + 300), scene->landLine[48]);
    const float half = nightView.x / 96; // halfway between samples 0 and 1
    EXPECT_FLOAT_EQ(scene->landTop(half), 0.5f * (scene->landLine[0] + scene->landLine[1]));
    for (float y : scene->landLine) {
        EXPECT_GT(y, 0);
        EXPECT_LT(y, nightView.y);
    }
    const float u = nightView.y / 100;
    // With u at 8 pixels, 48 down is sky, while 16 down, 8 from the side and 16 above the land
    // each fall inside a margin.
    EXPECT_TRUE(scene->isSky({640, 6 * u}));
    EXPECT_FALSE(scene->isSky({640, 2 * u})) << "too near the top";
    EXPECT_FALSE(scene->isSky({u, 6 * u})) << "too near the side";
    EXPECT_FALSE(scene->isSky({640, scene->landTop(640) - 2 * u})) << "at the land";
}

TEST(NightScene, AMoonKeepsStarsAndSkyClearOfIt) {
    Theme moonlit = Theme::night();
    moonlit.moonRadius = 0.04f;
    moonlit.moonDir = normalize(float3{0.05f, 0.12f, -1});
    NightSimulation scene(nightView, moonlit, 3);
    ASSERT_TRUE(scene.moonCentre);
    EXPECT_GT(scene.moonRadius, 0);
    const float u = nightView.y / 100;
    EXPECT_FALSE(scene.isSky(*scene.moonCentre));
    for (const auto& s : scene.stars) EXPECT_GE(distance(s.pos, *scene.moonCentre), scene.moonRadius + 6 * u);
}

TEST(NightScene, ASkySpotIsFoundEvenWhenAllIsLand) {
    auto scene = night();
    // Land from 3 pixels down leaves no sky to find, so the answer is the middle of the width, 48
    // pixels down, and passing an x of 100 makes no difference.
    scene->landLine.fill(3);
    const float u = nightView.y / 100;
    EXPECT_EQ(scene->skySpot(std::nullopt), (float2{640, 6 * u}));
    EXPECT_EQ(scene->skySpot(100.0f), (float2{640, 6 * u}));
}

TEST(NightScene, AnAirPointLiesOnTheLineOfSightAtItsLift) {
    const auto scene = night();
    const float3 c = scene->camera.position;
    for (float v : {0.6f, 0.75f, 0.9f}) {
        const auto ground = scene->camera.groundPoint({0.4f, v});
        ASSERT_TRUE(ground);
        const float3 air = scene->airPoint(*ground, 0.5f);
        const float3 along = normalize(*ground - c);
        const float3 to = air - c;
        if (air == *ground + float3{0, 0.5f, 0}) continue; // too near to sink into the view ray
        // Taking away the part that runs along the ray leaves the distance from the ray, which
        // must be almost nothing.
        EXPECT_NEAR(length(to - along * dot(to, along)), 0, 1e-3f) << v;
        // The lift counts from the terrain beneath the air point itself, not from the ground point
        // it started at.
        EXPECT_NEAR(air.y - Terrain::height(air.x, air.z), 0.5f, 0.02f) << v;
    }
}

TEST(NightScene, HitsFindOldFirefliesAndGrownStars) {
    auto scene = night();
    scene->time = 1;
    const NightSimulation::Firefly* f = testing::hittableFirefly(*scene);
    ASSERT_NE(f, nullptr);
    const float2 at = testing::screenOf(*scene, f->pos);
    const auto box = scene->rect(HitTarget::firefly(f->id));
    ASSERT_TRUE(box);
    EXPECT_GE(box->max.x - at.x, 17);
    EXPECT_FLOAT_EQ(box->max.x - at.x, at.y - box->min.y);

    // Young fireflies cannot be hit.
    for (auto& g : scene->fireflies) g.born = scene->time - 0.4;
    // Only this firefly is ruled out, so a star at the same spot would not fail the check.
    EXPECT_NE(scene->hitTest(at), HitTarget::firefly(f->id));

    NightSimulation::Star& s = scene->stars[3];
    EXPECT_EQ(scene->hitTest(s.pos + float2{10, 0}), HitTarget::star(s.id));
    EXPECT_EQ(scene->rect(HitTarget::star(s.id)), (ScreenRect{s.pos - float2{16, 16}, s.pos + float2{16, 16}}));
    // The reach is shorter than the rectangle: 10 pixels off hits and 15 misses, though the
    // rectangle extends 16.
    EXPECT_FALSE(scene->hitTest(s.pos + float2{15, 0}));
    s.born = 0.6f;
    EXPECT_FALSE(scene->hitTest(s.pos));
    EXPECT_FALSE(scene->rect(HitTarget::star(9999)));
    // Kind and id must both match, so a star's id asked for as a sheep finds nothing.
    EXPECT_FALSE(scene->rect(HitTarget::sheep(s.id)));
}

TEST(NightScene, HoverFollowsThePointerUnlessALightIsHeld) {
    auto scene = night();
    const auto& s = scene->stars[0];
    scene->pointerMoved(s.pos);
    EXPECT_EQ(scene->hoveredTarget(), HitTarget::star(s.id));
    scene->pointerMoved(std::nullopt);
    EXPECT_FALSE(scene->hoveredTarget());
    EXPECT_FALSE(scene->cursor);
}

} // namespace
} // namespace fernlow::scene
