/*
 * Advances the snow scene in time and checks its springs, timers, limits and changes of phase.
 * Many tests write straight into the scene's fields, such as a velocity, radius or timer, to put
 * it just before an event, then call step or run and look at the result. The parts act on each
 * other during a step: a swinging tree drops snow on sleepers, a rolling ball wakes them, a
 * landing star nudges the tree. References to sheep stay usable while the flock grows, because the
 * list holds pointers.
 */
#include "unit/Scene/SnowScene/SnowSceneFixture.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

using namespace snowtest;
using Phase = Snow::Snowball::Phase;
using StarKind = Snow::StarState::Kind;

TEST(SnowSceneStep, ALongStepAdvancesAtMostAFiftiethOfASecond) {
    const auto snow = makeSnow();
    // One call moves the clock by 0.05 seconds at most, so the full second asked for here is cut
    // to that. The 0.01 that follows passes whole and gives 0.06.
    snow->step(1);
    EXPECT_DOUBLE_EQ(snow->time, static_cast<double>(0.05f));
    snow->step(0.01f);
    EXPECT_NEAR(snow->time, 0.06, 1e-6);
}

TEST(SnowSceneStep, ShakingTheTreeBringsItsSnowDownOnTheSleepersNearIt) {
    const auto snow = makeSnow();
    const float2 base = snow->tree.base.xz();
    Snow::Sheep& near = *snow->sheep[0];
    Snow::Sheep& far = *snow->sheep[1];
    // near lies √(3.6² + 1²) = 3.74 from the tree's foot and far 5.5, so the falling snow has to
    // reach the one and miss the other.
    near.pos = base + float2{3.6f, 1.0f};
    far.pos = base + float2{5.5f, 0};
    near.cap = 0.3f;

    // Fast swings in alternating directions; an avalanche shows as the cooldown starting again.
    int avalanches = 0;
    const auto swing = [&](int times) {
        for (int i = 0; i < times; ++i) {
            const float cooldown = snow->avalancheCooldown;
            // The velocity is written afresh before each step, so damping can't slow the shaking.
            // The sign alternates to give a reversal each time: four swings are not enough, six
            // are.
            snow->leanVel = i % 2 == 0 ? 2.0f : -2.0f;
            snow->step(1.0f / 60);
            if (snow->avalancheCooldown > cooldown) ++avalanches;
        }
    };
    swing(4);
    EXPECT_EQ(avalanches, 0);
    swing(2);
    ASSERT_EQ(avalanches, 1);
    EXPECT_GE(snow->powder.size(), 110u);
    EXPECT_EQ(near.mode, Snow::Mode::awake);
    EXPECT_EQ(near.cap, 1);
    EXPECT_GE(near.timer, 7.0f);
    EXPECT_EQ(far.mode, Snow::Mode::asleep);

    // Shaking on, the next one waits out its six seconds.
    swing(340);
    EXPECT_EQ(avalanches, 1);
    // The 340 steps above are 5.67 seconds, short of the cooldown; these 30 make it 6.17 and let
    // the second avalanche through.
    swing(30);
    EXPECT_EQ(avalanches, 2);
}

TEST(SnowSceneStep, TheTreeSwaysBackAsADampedSpring) {
    const auto snow = makeSnow();
    snow->leanVel = 0.6f;
    run(*snow, 0.3f);
    EXPECT_GT(snow->lean, 0);
    float largest = 0;
    for (int i = 0; i < 600; ++i) {
        snow->step(1.0f / 60);
        if (i > 300) largest = std::max(largest, std::fabs(snow->lean));
    }
    EXPECT_LT(largest, 0.05f);
    // Reads as an implication: the scene may stop calling itself lively only once the lean is
    // within 0.01.
    EXPECT_TRUE(snow->isLively() || std::fabs(snow->lean) <= 0.01f);
}

TEST(SnowSceneStep, AStoppingBallHatchesOnlyWhenBigEnoughAndTheFlockHasRoom) {
    struct Case {
        float radius;
        int extraSheep;
        Phase expected;
    };
    // 0.26 is just too small and 0.27 is enough. In the third case the size would do, but five
    // more sheep bring the flock from seven to twelve, and there is no room.
    for (const Case c : {Case{0.26f, 0, Phase::resting}, Case{0.27f, 0, Phase::hatching},
                         Case{0.3f, 5, Phase::resting}}) {
        const auto snow = makeSnow();
        for (int i = 0; i < c.extraSheep; ++i) {
            snow->sheep.push_back(snow->makeSheep(snow->tree.base.xz() + float2{0, 30.0f + 2 * i}, Snow::Mode::asleep));
        }
        snow->snowball.radius = c.radius;
        // Slow enough that a single step stops the ball and picks its next phase.
        snow->snowball.vel = {0.04f, 0};
        snow->snowball.phase = Phase::coasting;
        snow->step(1.0f / 60);
        EXPECT_EQ(snow->snowball.phase, c.expected) << c.radius << " with " << snow->sheep.size() << " sheep";
        EXPECT_EQ(snow->snowball.vel, float2{});
    }
}

TEST(SnowSceneStep, AHatchedBallBecomesASheepAndANewBallShowsUpLater) {
    const auto snow = makeSnow();
    const std::size_t before = snow->sheep.size();
    snow->snowball.radius = 0.3f;
    snow->snowball.phase = Phase::hatching;
    snow->snowball.phaseTime = 0;
    const float2 where = snow->snowball.pos;
    run(*snow, 1.35f);
    ASSERT_EQ(snow->sheep.size(), before + 1);
    const Snow::Sheep& lamb = *snow->sheep.back();
    EXPECT_EQ(lamb.pos, where);
    EXPECT_EQ(lamb.mode, Snow::Mode::awake);
    EXPECT_LT(lamb.born, 1);
    // A ball that is waiting and one that is growing are both in the appearing phase. Radius 0
    // marks the wait, and nextBall holds the seconds that remain of it.
    EXPECT_EQ(snow->snowball.radius, 0);
    EXPECT_EQ(snow->snowball.phase, Phase::appearing);
    EXPECT_GE(snow->nextBall, 5.9f);
    EXPECT_LE(snow->nextBall, 10);
    EXPECT_GE(snow->powder.size(), 40u);
    // No sprite for the ball while it waits out of sight.
    for (const frame::SpriteInstance& s : snow->frame(1).sprites) EXPECT_NE(s.shape.x, 2);

    run(*snow, snow->nextBall + 0.1f);
    EXPECT_EQ(snow->snowball.radius, 0.12f);
    EXPECT_EQ(snow->snowball.phase, Phase::appearing);
    EXPECT_LT(snow->snowball.phaseTime, 0.2f);
    run(*snow, 1);
    EXPECT_EQ(snow->snowball.phase, Phase::resting);
}

TEST(SnowSceneStep, TracksKeepTheMarkListAtItsCapAndNeverTakeFootprints) {
    const auto snow = makeSnow();
    const auto permanent = [&] {
        return std::count_if(snow->hollows.begin(), snow->hollows.end(),
                             [](const Snow::Hollow& h) { return std::isinf(h.life); });
    };
    const auto prints = permanent();
    ASSERT_GT(prints, 0);
    while (snow->hollows.size() < 320) {
        Snow::Hollow mark;
        // The filler marks live 1000 seconds, so none runs out during the test. The list starts at
        // its cap of 320, and each new track must push out a mark that isn't permanent.
        mark.pos = {0, -40};
        mark.life = 1000;
        snow->hollows.push_back(mark);
    }
    snow->snowball.phase = Phase::coasting;
    snow->snowball.vel = {1.5f, 0};
    run(*snow, 0.4f);
    EXPECT_EQ(snow->hollows.size(), 320u);
    EXPECT_EQ(permanent(), prints);
    EXPECT_GT(snow->snowball.radius, 0.12f);
}

TEST(SnowSceneStep, ARollingBallWakesASleeperItRunsInto) {
    const auto snow = makeSnow();
    Snow::Sheep& s = *snow->sheep[0];
    s.cap = 0.8f;
    snow->snowball.pos = s.pos + float2{-1.0f, 0};
    snow->snowball.phase = Phase::coasting;
    // The ball starts 1.0 away and touches at 0.12 + 0.55 = 0.67, so at speed 3 it needs about
    // 0.11 of the 0.3 seconds to get there.
    snow->snowball.vel = {3, 0};
    run(*snow, 0.3f);
    EXPECT_EQ(s.mode, Snow::Mode::awake);
    EXPECT_EQ(s.cap, 0);
    EXPECT_GE(distance(snow->snowball.pos, s.pos), snow->snowball.radius + 0.55f - 1e-3f);
    EXPECT_FALSE(snow->powder.empty());
}

TEST(SnowSceneStep, AFlyingStarLandsOnItsSeatAfterOnePointThreeSeconds) {
    const auto snow = makeSnow();
    snow->star = Snow::StarState::flying({200, 500}, 0);
    int steps = 0;
    while (snow->star.kind == StarKind::flying && steps < 1000) {
        // Lean and velocity are cleared before each step, so what is left after the last one is
        // just the landing's kick of 0.25. The step limit ends the loop if the star never lands.
        snow->lean = 0;
        snow->leanVel = 0;
        snow->step(0.01f);
        ++steps;
    }
    EXPECT_NEAR(steps * 0.01f, 1.3f, 0.011f);
    EXPECT_EQ(snow->star.kind, StarKind::onTree);
    EXPECT_FLOAT_EQ(snow->leanVel, 0.25f);
}

TEST(SnowSceneStep, ACrownedSheepStaysAwakeWithOpenEyesUntilTheStarLeaves) {
    const auto snow = makeSnow();
    Snow::Sheep& s = *snow->sheep[2];
    snow->wake(s, false, 0);
    // 0.1 seconds would run out after about six steps, so the crown has to keep the timer topped
    // up. The loop covers 4.0 of the crown's 4.2 seconds, and the run after it passes the end.
    s.timer = 0.1f;
    snow->star = Snow::StarState::crowning(s.id, 4.2f);
    for (int i = 0; i < 240; ++i) {
        snow->step(1.0f / 60);
        ASSERT_EQ(s.mode, Snow::Mode::awake);
        EXPECT_GE(s.timer, 1.98f);
        EXPECT_EQ(s.eyes, 0);
    }
    run(*snow, 0.3f);
    EXPECT_EQ(snow->star.kind, StarKind::flying);
}

TEST(SnowSceneStep, AStirredSleeperMovesIntoTheEmptyBedUnlessItIsTaken) {
    for (const bool taken : {false, true}) {
        const auto snow = makeSnow();
        Snow::Sheep& s = *snow->sheep[0];
        const float2 home = s.pos;
        Snow::Hollow bed;
        bed.pos = home + float2{2, 0};
        bed.size = {0.42f, 0.62f};
        bed.angle = 0.7f;
        bed.depth = 1;
        bed.life = 40;
        snow->hollows.push_back(bed);
        if (taken) snow->sheep[1]->pos = bed.pos + float2{0.5f, 0};
        s.timer = -0.05f;
        run(*snow, 0.2f);
        if (taken) {
            EXPECT_EQ(s.pos, home);
            continue;
        }
        EXPECT_EQ(s.pos, bed.pos);
        EXPECT_EQ(s.heading, 0.7f);
        // It leaves its own bed behind, and the bed it took is gone.
        const auto beds = std::count_if(snow->hollows.begin(), snow->hollows.end(),
                                        [](const Snow::Hollow& h) { return h.life == 40; });
        // Two would mean that the taken bed stayed, none that the sheep left no bed behind. The
        // position then tells which of the two remains.
        EXPECT_EQ(beds, 1);
        EXPECT_EQ(std::find_if(snow->hollows.begin(), snow->hollows.end(),
                               [](const Snow::Hollow& h) { return h.life == 40; })
                      ->pos,
                  home);
    }
}

TEST(SnowSceneStep, PowderAndFlakesStayWithinTheirBounds) {
    const auto snow = makeSnow();
    // 30 bursts of 40 grains make 1200. Bursts may overshoot the cap; the next step cuts the list
    // to 420.
    for (int i = 0; i < 30; ++i) snow->burst(snow->tree.base, 40, 0, {1, 1, 1});
    EXPECT_GT(snow->powder.size(), 420u);
    snow->step(1.0f / 60);
    EXPECT_EQ(snow->powder.size(), 420u);
    run(*snow, 3);
    EXPECT_TRUE(snow->powder.empty());
    EXPECT_EQ(snow->flakes.size(), 110u);
    for (const Snow::Flake& f : snow->flakes) {
        const float d = snow->viewDepth(f.pos);
        EXPECT_GE(d, 0.8f);
        EXPECT_LE(d, 42);
        EXPECT_GE(f.pos.y, Terrain::height(f.pos.x, f.pos.z));
    }
}

TEST(SnowSceneStep, SnowSettlesOnSleepersAndAStartledOneShedsIt) {
    const auto snow = makeSnow();
    Snow::Sheep& s = *snow->sheep[0];
    s.cap = 0.5f;
    run(*snow, 15);
    EXPECT_NEAR(s.cap, 0.6f, 0.01f);
    const float jump = s.squashVel;
    snow->wake(s, true, 0);
    EXPECT_FLOAT_EQ(s.squashVel, jump + 3.2f);
    EXPECT_EQ(s.cap, 0);
    // 16 × 0.6 + 10 is 19.6, cut to 19 grains. The settled cap need not be exact: by the same sum,
    // anything from 0.5625 to just below 0.625 gives 19 too.
    EXPECT_EQ(snow->powder.size(), static_cast<std::size_t>(16 * 0.6f + 10));
    // A sheep in the air is left alone.
    Snow::Sheep& other = *snow->sheep[1];
    other.mode = Snow::Mode::falling;
    snow->wake(other, true, 0);
    EXPECT_EQ(other.mode, Snow::Mode::falling);
}

} // namespace
} // namespace fernlow::scene
