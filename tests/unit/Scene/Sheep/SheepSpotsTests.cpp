#include "unit/Scene/Sheep/SheepScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace fernlow::scene::testing;

TEST(SimulationIsStandable, OutsideTheBandASheepMayOnlyStepBack) {
    const auto scene = emptyMeadow();
    struct Case {
        float x; // where along the width the ground at that depth shows
        float depth;
        float fromDepth;
        bool standable;
    };
    const Case cases[] = {
        {0, 20, 20, true}, // inside the band, from anywhere
        {0, 20, 3, true},
        {-4.5f, 10, 10.2f, true},  // 10 >= 10.2 - 0.3
        {-4.5f, 10, 10.5f, false}, // 10 < 10.5 - 0.3: further out
        {-4.5f, 10, 30, false},
        {5, 66, 65.8f, true}, // 66 <= 65.8 + 0.3
        {5, 66, 65.5f, false},
        {5, 69, 80, true}, // up to 70 m
        {0, 5, 5, false},  // never nearer than 6 m
        {5, 70.3f, 80, false},
    };
    for (const Case& c : cases) {
        const float2 p = groundAtDepth(*scene, c.depth, c.x);
        const float2 from = groundAtDepth(*scene, c.fromDepth, c.x);
        ASSERT_NEAR(depthOf(*scene, p), c.depth, 0.01f);
        EXPECT_EQ(scene->isStandable(p, from), c.standable) << c.depth << " from " << c.fromDepth;
    }
}

TEST(SimulationIsStandable, NotBehindTheCameraNorAtTheEdgesOfTheView) {
    const auto scene = emptyMeadow();
    const float2 middle = groundAtDepth(*scene, 20);
    EXPECT_TRUE(scene->isStandable(middle, middle));
    EXPECT_FALSE(scene->isStandable({0, 10}, middle)); // behind the camera
    // Walk sideways until the point leaves the inner 94 % of the width: no longer standable from there on.
    for (float x = 0; x < 60; x += 0.25f) {
        const float2 p{x, middle.y};
        const float u = scene->camera.project(Terrain::point(p.x, p.y))->uv.x;
        EXPECT_EQ(scene->isStandable(p, middle), u < 0.97f) << x;
    }
}

TEST(SimulationCanGraze, KeepsOneAndAHalfMetresFromEveryOtherSheep) {
    const auto scene = emptyMeadow();
    const float2 p{0.5f, -20};
    const auto grazer = addSheep(*scene, {0.5f, -24});
    const auto other = addSheep(*scene, {0.5f + 1.49f, -20});
    EXPECT_FALSE(scene->canGraze(*grazer, p));
    other->pos = {2.0f, -20}; // exactly 1.5 m
    EXPECT_TRUE(scene->canGraze(*grazer, p));
    // The grazer itself standing there does not count.
    EXPECT_TRUE(scene->canGraze(*grazer, grazer->pos));
    EXPECT_FALSE(scene->canGraze(*grazer, {0, 10}));
}

TEST(SimulationRejoinFlock, ALambStraysNoFartherThanThreeAndAHalfMetres) {
    struct Case {
        float apart;
        bool back;
    };
    for (const Case c : {Case{3.4f, false}, Case{3.0f, false}, Case{5.0f, true}, Case{7.4f, true}, Case{7.5f, false}}) {
        const auto scene = emptyMeadow();
        addSheep(*scene, {0, -20});
        const auto lamb = addSheep(*scene, {c.apart, -20}, 1000, 0, 0.2f, true);
        const std::optional<float2> f = scene->rejoinFlock(*lamb);
        ASSERT_EQ(f.has_value(), c.back) << c.apart;
        if (f) {
            EXPECT_NEAR(f->x, 1.65f, 1e-5f);
            EXPECT_NEAR(f->y, -20, 1e-5f);
        }
    }
}

TEST(SimulationRejoinFlock, OnlyToSettledGrazingGrownUpsOfTheFlock) {
    struct Case {
        const char* what;
        void (*spoil)(Sheep&);
    };
    const Case cases[] = {
        {"walking", [](Sheep& s) { s.mode = Sheep::Mode::walking; }},
        {"still growing", [](Sheep& s) { s.spawn = 0.99f; }},
        {"a member's", [](Sheep& s) { s.member = "iris"; }},
        {"popping", [](Sheep& s) { s.popping = true; }},
        {"a lamb", [](Sheep& s) { s.skip.lamb = true; }},
    };
    for (const Case& c : cases) {
        const auto scene = emptyMeadow();
        const auto lamb = addSheep(*scene, {5, -20}, 1000, 0, 0.2f, true);
        const auto ewe = addSheep(*scene, {0, -20});
        ASSERT_TRUE(scene->rejoinFlock(*lamb));
        c.spoil(*ewe);
        EXPECT_FALSE(scene->rejoinFlock(*lamb)) << c.what;
    }
    // A sheep already standing where the lamb would go keeps it away.
    const auto scene = emptyMeadow();
    const auto lamb = addSheep(*scene, {5, -20}, 1000, 0, 0.2f, true);
    addSheep(*scene, {0, -20});
    addSheep(*scene, {1.65f, -19})->member = "someone";
    EXPECT_FALSE(scene->rejoinFlock(*lamb));
}

TEST(SimulationWalkingDirection, StraightWhenNobodyIsAhead) {
    const auto scene = emptyMeadow();
    const auto walker = addSheep(*scene, {0, -20});
    const float2 target{3, -24};
    const float d = distance(walker->pos, target);
    const std::optional<float2> straight = scene->walkingDirection(*walker, target, d);
    ASSERT_TRUE(straight);
    EXPECT_EQ(*straight, (target - walker->pos) / d);
    // Behind the walker, even right next to it: no effect.
    addSheep(*scene, walker->pos - (target - walker->pos) / d * 0.8f);
    EXPECT_EQ(*scene->walkingDirection(*walker, target, d), (target - walker->pos) / d);
}

TEST(SimulationWalkingDirection, BendsAroundTheNearestSheepAhead) {
    const auto scene = emptyMeadow();
    const auto walker = addSheep(*scene, {0, -20});
    const float2 target{0, -26}; // straight along -z
    const auto inTheWay = addSheep(*scene, {0.3f, -22.4f});
    const std::optional<float2> way = scene->walkingDirection(*walker, target, 6);
    ASSERT_TRUE(way);
    EXPECT_NEAR(length(*way), 1, 1e-5f);
    // The other sheep is a little to +x, so the way veers to -x, tangent to a circle of 1.21 m around it.
    EXPECT_LT(way->x, 0);
    const float2 r = inTheWay->pos - walker->pos;
    const float along = dot(r, *way);
    const float2 closest = walker->pos + *way * along;
    EXPECT_NEAR(distance(closest, inTheWay->pos), 1.21f, 1e-4f);
    // Pasture sheep give the pair's sheep a wider berth of 2.16 m.
    inTheWay->member = "daisy";
    const float2 wider = *scene->walkingDirection(*walker, target, 6);
    EXPECT_NEAR(distance(walker->pos + wider * dot(r, wider), inTheWay->pos), 2.16f, 1e-4f);
}

TEST(SimulationWalkingDirection, GivesUpATargetAnotherSheepStandsOn) {
    struct Case {
        const char* member;
        float distanceLeft;
        float2 other; // relative to the target
        bool taken;
    };
    const Case cases[] = {
        {nullptr, 1.5f, {0.5f, 0}, true},
        {nullptr, 1.7f, {0.5f, 0}, false}, // still far enough to walk on
        {nullptr, 1.5f, {1.1f, 0}, false}, // not quite on the spot
        {"iris", 2.5f, {1.9f, -0.2f}, true},
        {"iris", 2.6f, {0.5f, 0}, false},
        {"someone", 1.5f, {1.5f, 0}, false},
    };
    for (const Case& c : cases) {
        const auto scene = emptyMeadow();
        const auto walker = addSheep(*scene, {0, -20});
        const float2 target = walker->pos + float2{0, -c.distanceLeft};
        const auto other = addSheep(*scene, target + c.other);
        if (c.member) {
            other->member = c.member;
        }
        EXPECT_EQ(!scene->walkingDirection(*walker, target, c.distanceLeft), c.taken)
            << (c.member ? c.member : "flock") << " " << c.distanceLeft;
    }
}

TEST(SimulationSteer, PassesMembersSheepOnTheFarSide) {
    const auto scene = emptyMeadow();
    const auto walker = addSheep(*scene, {0, -20});
    walker->member = "a";
    const float2 goal{0, -26};
    const float2 close = walker->pos + float2{0.2f, -0.2f};
    EXPECT_EQ(scene->steer(*walker, close), close);
    const auto flock = addSheep(*scene, {0.2f, -22});
    EXPECT_EQ(scene->steer(*walker, goal), goal); // pasture sheep are walked through
    const auto friendly = addSheep(*scene, {0.2f, -23});
    friendly->member = "b";
    // Heading along -z the left normal is (1, 0); the friend stands to that side of the path, so the way goes
    // 1.35 m beside it on the other side.
    EXPECT_EQ(scene->steer(*walker, goal), (float2{0.2f - 1.35f, -23}));
    friendly->popping = true;
    EXPECT_EQ(scene->steer(*walker, goal), goal);
    (void)flock;
}

TEST(SimulationShows, AsksTheDesktopAtSixPointsAroundTheSheep) {
    const auto scene = emptyMeadow();
    const float2 p = groundAtDepth(*scene, 20);
    EXPECT_TRUE(scene->shows({0, 10}, 1)); // nobody asks, so everything shows
    int asked = 0;
    scene->setDesktopShows([&](float2) {
        ++asked;
        return true;
    });
    EXPECT_TRUE(scene->shows(p, 1.1f));
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(scene->shows({0, 10}, 1.1f));
    // A window over the right half hides a sheep whose right flank reaches into it.
    const float2 feet = *screenOf(*scene, p);
    const float k = scene->camera.widthFractionPerMetre(depthOf(*scene, p)) * wide.x;
    scene->setDesktopShows([&](float2 at) { return at.x < feet.x + 0.5f * k; });
    EXPECT_TRUE(scene->shows(p, 0.4f));
    EXPECT_FALSE(scene->shows(p, 0.6f));
}

TEST(SimulationOpenMeadow, FindsTheNearestShownSpotOnTheGround) {
    const auto scene = emptyMeadow();
    // The left third of the screen is covered by a window.
    scene->setDesktopShows([](float2 at) { return at.x > 640; });
    const float2 nears[] = {{-10, -20}, {0, -15}, {8, -40}, {-30, -60}, {0, 5}};
    for (const float2 near : nears) {
        const std::optional<float2> spot = scene->openMeadow(near);
        ASSERT_TRUE(spot) << near.x << ", " << near.y;
        EXPECT_TRUE(onScreenGround(*scene, *spot));
        EXPECT_TRUE(scene->shows(*spot, 1.1f));
        EXPECT_GT(screenOf(*scene, *spot)->x, 640);
    }
    scene->setDesktopShows([](float2) { return false; });
    EXPECT_FALSE(scene->openMeadow({0, -20}));
}

TEST(SimulationRun, ABusySheepTrotsOffOrTriesAgainSoon) {
    const auto scene = emptyMeadow();
    for (const float seed : {0.2f, 0.8f}) {
        const float x = static_cast<float>(scene->flock().sheep().size()) * 3 - 6;
        const auto trotter = addSheep(*scene, {x, -22}, 1000, 1.2f, seed);
        scene->run(*trotter);
        ASSERT_EQ(trotter->mode, Sheep::Mode::walking);
        ASSERT_TRUE(trotter->target);
        const float d = distance(*trotter->target, trotter->pos);
        EXPECT_GE(d, 2.5f);
        EXPECT_LE(d, 5.0f);
        EXPECT_TRUE(onScreenGround(*scene, *trotter->target));
    }
    // Behind the camera no candidate is standable.
    const auto lost = addSheep(*scene, {0, 12}, 7);
    scene->run(*lost);
    EXPECT_EQ(lost->mode, Sheep::Mode::grazing);
    EXPECT_FALSE(lost->target);
    EXPECT_EQ(lost->timer, 0.3f);
}

TEST(SimulationLookUp, TurnsAlertTowardsThePoint) {
    const auto scene = emptyMeadow();
    scene->time = 12;
    const auto sheep = addSheep(*scene, {0, -20});
    scene->lookUp(*sheep, {6, -20});
    EXPECT_EQ(sheep->mode, Sheep::Mode::alert);
    EXPECT_GE(sheep->timer, 1.2f);
    EXPECT_LT(sheep->timer, 2.2f);
    EXPECT_EQ(sheep->look, 1);
    EXPECT_EQ(sheep->noticed, 12);
    scene->lookUp(*sheep, {-1.5f, -20});
    EXPECT_EQ(sheep->look, -0.5f);
}

} // namespace
} // namespace fernlow::scene
