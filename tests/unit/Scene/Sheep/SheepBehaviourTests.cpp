/*
 * Runs whole simulations step by step to check what sheep do by themselves and under the user's
 * pointer: startling, keeping apart, sleeping, being held and walking. Most tests use an empty
 * meadow and place sheep by hand, so that nothing else moves them; others use a seeded full scene
 * and look for rules that hold throughout. State is set directly on the sheep, flock, pointer or
 * menu, and takes effect in the next step. Ground points are in metres, and a more negative second
 * coordinate lies farther from the viewer.
 */
#include "unit/Scene/Sheep/SheepScene.h"

#include "SceneBase/SheepLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

using namespace fernlow::scene::testing;
using Mode = Sheep::Mode;
using Mood = circle::CircleMember::Mood;

// Puts the pointer over a ground point; the step after finds the ground under it.
void pointAt(Simulation& scene, float2 ground) {
    const std::optional<float2> at = screenOf(scene, ground);
    ASSERT_TRUE(at);
    scene.pointer().setCursor(*at);
}

// Sweeps the pointer across the ground from `from` by `by` metres per step for `steps` steps.
void sweep(Simulation& scene, float2 from, float2 by, int steps) {
    for (int i = 0; i < steps; ++i) {
        pointAt(scene, from + by * static_cast<float>(i));
        scene.step(frameStep);
    }
}

TEST(SheepBehaviourStartle, AFastPointerSendsTheSheepAwayFromIt) {
    const float2 sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, -0.7f}};
    for (const float2 side : sides) {
        const auto scene = emptyMeadow();
        // The start lies 1.2 m to the side and 1.2 m back, and three placements at 0.6 m each
        // bring the pointer level with the sheep, about 1.2 m away.
        const auto sheep = addSheep(*scene, {0, -22});
        // Past the sheep at 0.6 m per thirtieth of a second, 18 m/s.
        const float2 from = sheep->pos + side * 1.2f + float2{-side.y, side.x} * 1.2f;
        sweep(*scene, from, float2{side.y, -side.x} * 0.6f, 3);
        ASSERT_GT(scene->pointer().cursorSpeed(), 9);
        EXPECT_EQ(sheep->mode, Mode::fleeing) << side.x << ", " << side.y;
        const float2 pointer = scene->pointer().cursorGround();
        const float before = distance(sheep->pos, pointer);
        // With the pointer gone nothing startles the sheep again, so three seconds must both carry
        // it over 2 m farther off and let the flight end.
        scene->pointer().setCursor(std::nullopt);
        advance(*scene, 3);
        EXPECT_GT(distance(sheep->pos, pointer), before + 2) << side.x << ", " << side.y;
        EXPECT_NE(sheep->mode, Mode::fleeing);
    }
}

TEST(SheepBehaviourStartle, NotBySlowPointersNorWhenAsleepOrStillGrowing) {
    // Each case breaks one condition and keeps the others. The slow pointer makes 0.29 × 30 = 8.7
    // m/s, a little under the 9 m/s asserted in the test above.
    struct Case {
        const char* what;
        float perStep; // metres per thirtieth of a second
        float asleep;
        float spawn;
    };
    const Case cases[] = {
        {"a slow pointer", 0.29f, 0, 1},
        {"an asleep sheep", 0.6f, 0.5f, 1},
        {"a growing sheep", 0.6f, 0, 0.1f},
    };
    for (const Case& c : cases) {
        const auto scene = emptyMeadow();
        const auto sheep = addSheep(*scene, {0, -22});
        sheep->asleep = c.asleep;
        sheep->spawn = c.spawn;
        // The path passes within 0.5 m of the sheep, so distance cannot be what spares it.
        sweep(*scene, sheep->pos + float2{-1.5f, 0.5f}, {c.perStep, 0}, 10);
        EXPECT_NE(sheep->mode, Mode::fleeing) << c.what;
        EXPECT_EQ(sheep->pos, (float2{0, -22})) << c.what;
    }
}

TEST(SheepBehaviourKeepApart, StandingSheepEndAtLeastTheirDistanceApart) {
    struct Case {
        const char* other;
        float start;
        float apart;
    };
    // Two of the flock settle 1.05 m apart, and a member's sheep gets 2 m. Each start is closer
    // than that, so each case needs a push.
    const Case cases[] = {{nullptr, 0.4f, 1.05f}, {nullptr, 1.0f, 1.05f}, {"daisy", 0.5f, 2}, {"iris", 1.5f, 2}};
    for (const Case& c : cases) {
        const auto scene = emptyMeadow();
        const auto mine = addSheep(*scene, {0, -22});
        const auto other = addSheep(*scene, {c.start, -22});
        if (c.other) {
            other->member = c.other;
        }
        advance(*scene, 6);
        EXPECT_GT(distance(mine->pos, other->pos), c.apart - 0.01f) << c.start;
        // The upper bound shows that the push stops once the distance is reached and does not go
        // on driving them apart.
        EXPECT_LE(distance(mine->pos, other->pos), c.apart + 0.001f) << c.start;
        // A member's sheep is never pushed by the flock; two of the flock both give way.
        EXPECT_LT(mine->pos.x, 0);
        if (c.other) {
            EXPECT_EQ(other->pos, (float2{c.start, -22}));
        } else {
            EXPECT_GT(other->pos.x, c.start);
        }
    }
    // Exactly on top of each other, neither knows which way to go.
    const auto scene = emptyMeadow();
    const auto a = addSheep(*scene, {0, -22});
    const auto b = addSheep(*scene, {0, -22});
    // The push runs along the line between the two, and with no distance there is no such line, so
    // both stay where they are.
    advance(*scene, 1);
    EXPECT_EQ(a->pos, b->pos);
}

TEST(SheepBehaviourKeepApart, ASettledMeadowKeepsItsSheepApart) {
    for (const std::uint64_t seed : {7u, 21u, 99u}) {
        Simulation scene(wide, Theme::golden(), seed);
        scene.setLocalLook(SheepLook());
        float closest = 100;
        for (int check = 0; check < 6; ++check) {
            advance(scene, 20);
            for (std::size_t i = 0; i < scene.flock().sheep().size(); ++i) {
                for (std::size_t j = i + 1; j < scene.flock().sheep().size(); ++j) {
                    const Sheep& a = *scene.flock().sheep()[i];
                    const Sheep& b = *scene.flock().sheep()[j];
                    // Only pairs that are both grazing count, as a walking sheep may pass closer
                    // on its way.
                    if (a.mode == Mode::grazing && b.mode == Mode::grazing) {
                        closest = std::min(closest, distance(a.pos, b.pos));
                    }
                }
            }
        }
        // The limit is a little under the 1.05 m at which standing sheep settle, which leaves room
        // for a pair still being pushed apart.
        EXPECT_GT(closest, 1.0f) << seed;
        for (const auto& s : scene.flock().sheep()) {
            EXPECT_TRUE(onScreenGround(scene, s->pos)) << seed << " sheep " << s->id;
        }
    }
}

TEST(SheepBehaviourSleep, ASleepingSheepStaysPutUntilWoken) {
    const auto scene = emptyMeadow();
    const auto sleeper = addSheep(*scene, {0, -22}, 1, 0.4f);
    addSheep(*scene, {-6, -30}, 2);
    addSheep(*scene, {6, -18}, 3);
    sleeper->mood = Mood::tired;
    // The last argument is the mood shown before: none on falling asleep, tired when it is woken
    // below.
    scene->showMood(*sleeper, Mood::tired, std::nullopt);
    advance(*scene, 2);
    ASSERT_GT(sleeper->asleep, 0.9f);
    const float2 bed = sleeper->pos;
    // Hovered, swept over fast and left for a long while, it sleeps on where it lay.
    scene->pointer().setHovered(HitTarget::sheep(sleeper->id));
    for (int i = 0; i < 4; ++i) {
        // At 18 m/s and within 0.5 m this would startle a sheep that is awake.
        sweep(*scene, bed + float2{-2, 0.5f}, {0.6f, 0}, 8);
    }
    scene->pointer().setCursor(std::nullopt);
    scene->pointer().setHovered(std::nullopt);
    // These are the same 90 s in which the woken sheep below does move, so its stillness here is
    // not for want of time.
    advance(*scene, 90);
    EXPECT_EQ(sleeper->pos, bed);
    EXPECT_EQ(sleeper->expressLeft, 0); // all eight sleep marks are out by now
    // Woken, it is soon up and about.
    sleeper->mood = Mood::calm;
    scene->showMood(*sleeper, Mood::calm, Mood::tired);
    advance(*scene, 90);
    EXPECT_LT(sleeper->asleep, 0.05f);
    EXPECT_NE(sleeper->pos, bed);
}

TEST(SheepBehaviourHold, AHeldSheepFloatsAwayAfterOnePointSixFiveSeconds) {
    const auto scene = emptyMeadow();
    const auto held = addSheep(*scene, {0, -22});
    const auto near = addSheep(*scene, {3, -22});
    const auto far = addSheep(*scene, {-8, -22});
    scene->flock().setHeldSheep(held);
    scene->pointer().setHovered(HitTarget::sheep(held->id));
    // Taken while the sheep is still there, because the vapor is compared with the place where it
    // stood.
    const std::optional<Simulation::SheepSpot> spot = scene->screenSpot(*held);
    ASSERT_TRUE(spot);
    int steps = 0;
    // The cap of 100 steps turns a sheep that never leaves into a failed count instead of an
    // endless loop.
    while (scene->flock().sheep().size() == 3 && steps < 100) {
        scene->step(frameStep);
        ++steps;
    }
    // 1.65 × 30 = 49.5, so the sheep goes in step 50, the first one past the limit.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(1.65f * 30)));
    EXPECT_EQ(scene->flock().sheep().size(), 2u);
    EXPECT_FALSE(scene->flock().heldSheep());
    EXPECT_FALSE(scene->pointer().hovered());
    ASSERT_EQ(scene->sky().vapors().size(), 1u);
    const Vapor& vapor = scene->sky().vapors()[0];
    EXPECT_EQ(vapor.foot, spot->feet);
    // The vapor starts 0.65 m above the feet, turned into pixels by ppm; screen y grows downward,
    // hence the subtraction.
    EXPECT_NEAR(vapor.pos.y, spot->feet.y - 0.65f * spot->ppm, 1e-3f);
    EXPECT_EQ(vapor.rise, 1);
    EXPECT_EQ(vapor.age, 0);
    // Grazing neighbours within 6 m look up at it; those farther go on grazing.
    EXPECT_EQ(near->mode, Mode::alert);
    // The neighbour stands to the right of the lost sheep, so looking towards it means -1, to the
    // left.
    EXPECT_EQ(near->look, -1);
    EXPECT_EQ(far->mode, Mode::grazing);
}

TEST(SheepBehaviourHold, TheOwnSheepFloatingAwayLeavesNoReferenceBehind) {
    Simulation scene(wide, Theme::golden(), 5);
    scene.setLocalLook(SheepLook());
    // This reference keeps the old sheep alive to the end, so the new own sheep cannot get the
    // same address and be mistaken for it.
    const std::shared_ptr<Sheep> own = scene.flock().companion();
    ASSERT_TRUE(own);
    scene.flock().setHeldSheep(own);
    scene.menu().open(own); // as if its menu had been opened before the hold
    // Two seconds are enough to pass the 1.65 s hold.
    advance(scene, 2);
    EXPECT_EQ(std::find(scene.flock().sheep().begin(), scene.flock().sheep().end(), own), scene.flock().sheep().end());
    EXPECT_FALSE(scene.flock().companion());
    EXPECT_FALSE(scene.flock().heldSheep());
    EXPECT_FALSE(scene.menu().sheep());
    // A new look brings a new own sheep.
    scene.setLocalLook(SheepLook());
    EXPECT_TRUE(scene.flock().companion());
    EXPECT_NE(scene.flock().companion(), own);
}

TEST(SheepBehaviourHold, WithTheMenuOnHoldTheSheepStaysPuffedInstead) {
    const auto scene = emptyMeadow();
    const auto held = addSheep(*scene, {0, -22});
    scene->pasture()->setHoldOpensMenu(true);
    scene->flock().setHeldSheep(held);
    int steps = 0;
    while (!scene->menu().sheep() && steps < 100) {
        scene->step(frameStep);
        ++steps;
    }
    // 0.42 × 30 = 12.6, so the menu opens in step 13, well before the sheep would float away.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(0.42f * 30)));
    EXPECT_EQ(scene->menu().sheep(), held);
    // Three more seconds go far beyond 1.65 s: with the menu open the hold no longer carries the
    // sheep off, and the puff rests at 0.3.
    advance(*scene, 3);
    EXPECT_EQ(held->inflate, 0.3f);
    EXPECT_EQ(scene->flock().sheep().size(), 1u);
}

TEST(SheepBehaviourHold, ASheepSentToTheSkyRisesAndLeavesInAlmostHalfASecond) {
    const auto scene = emptyMeadow();
    const auto leaving = addSheep(*scene, {0, -22});
    leaving->popping = true;
    leaving->ascending = true;
    int steps = 0;
    while (scene->flock().sheep().size() == 1 && steps < 100) {
        scene->step(frameStep);
        ++steps;
        if (!scene->flock().sheep().empty()) {
            EXPECT_GT(leaving->hop, 0);
            // The upward speed is set anew from the puff in each step and does not decay as in a
            // jump: at an inflate of 0.5 it would be 2.0.
            EXPECT_EQ(leaving->hopVel, leaving->inflate * 2.4f + 0.8f);
        }
    }
    // 0.45 × 30 = 13.5, so the sheep leaves in step 14. Its vapor then rises at 2.4 instead of the
    // 1 seen after a hold.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(0.45f * 30)));
    ASSERT_EQ(scene->sky().vapors().size(), 1u);
    EXPECT_EQ(scene->sky().vapors()[0].rise, 2.4f);
}

TEST(SheepBehaviourWalk, ASheepStandingOnTheSpotSendsTheWalkerBackToGrazing) {
    const auto scene = emptyMeadow();
    const auto walker = addSheep(*scene, {0, -22});
    walker->mode = Mode::walking;
    walker->target = float2{0, -23.5f};
    // The heading of -π/2 already points at the target, so turning plays no part in what the step
    // decides.
    walker->heading = -1.5707964f;
    // This sheep stands about 0.64 m from the target, too close for the walker to stop there. The
    // walk is given up in the first step, not on arrival.
    addSheep(*scene, {0.4f, -24});
    scene->step(frameStep);
    EXPECT_EQ(walker->mode, Mode::grazing);
    EXPECT_FALSE(walker->target);
    EXPECT_GE(walker->timer, 1);
    EXPECT_LT(walker->timer, 3);
}

TEST(SheepBehaviourWalk, AWalkerWithoutHeadwayGivesUpAndLooksAround) {
    const auto scene = emptyMeadow();
    // A member's sheep in the way pushes the walker back but is not pushed itself.
    const auto walker = addSheep(*scene, {0, -20});
    walker->mode = Mode::stepping;
    walker->target = float2{0, -24};
    walker->heading = -1.5707964f;
    // The two start 1.2 m apart where a member's sheep is given 2 m, so the push works against the
    // walk from the first step.
    const auto wall = addSheep(*scene, {0, -21.2f});
    wall->member = "someone";
    // A negative time means not yet given up; it ends the loop and, if it remains after 300 steps,
    // fails the assertion below.
    double gaveUp = -1;
    for (int i = 0; i < 300 && gaveUp < 0; ++i) {
        scene->step(frameStep);
        if (!walker->target) gaveUp = scene->time;
    }
    ASSERT_GT(gaveUp, 1.35);
    EXPECT_EQ(walker->mode, Mode::alert);
    EXPECT_NEAR(walker->timer, 1.6f, 0.001f);
    // The blocked time must return to zero, or the next walk would begin with this one's delay
    // already counted.
    EXPECT_EQ(walker->blockedTime, 0);
    EXPECT_GT(distance(walker->pos, wall->pos), 0.5f);
}

TEST(SheepBehaviourWalk, TheOwnSheepWandersOnlyAtTheFront) {
    Simulation scene(wide, Theme::golden(), 11);
    scene.setLocalLook(SheepLook());
    ASSERT_TRUE(scene.flock().companion());
    const std::shared_ptr<Sheep> own = scene.flock().companion();
    int walks = 0;
    std::optional<float2> lastTarget;
    for (int i = 0; i < 30 * 400; ++i) {
        scene.step(frameStep);
        // A target stays set over many steps, so it is compared with the last one seen and each
        // walk is checked and counted once.
        if (own->mode == Mode::walking && own->target && own->target != lastTarget) {
            lastTarget = own->target;
            ++walks;
            EXPECT_GE(own->target->x, -4);
            EXPECT_LE(own->target->x, 4);
            EXPECT_GE(own->target->y, -17);
            EXPECT_LE(own->target->y, -11);
        }
    }
    // Without a minimum number of walks the bounds above would also pass for a sheep that never
    // set out.
    EXPECT_GT(walks, 3);
}

TEST(SheepBehaviourWalk, WanderingTargetsStayOnTheGroundInView) {
    for (const std::uint64_t seed : {1u, 5u}) {
        Simulation scene(wide, Theme::golden(), seed);
        // There is one entry per sheep, sized before the run and indexed by position, so the flock
        // must not grow or change order while the loop runs.
        std::vector<std::optional<float2>> last(scene.flock().sheep().size());
        int targets = 0;
        for (int i = 0; i < 30 * 120; ++i) {
            scene.step(frameStep);
            for (std::size_t k = 0; k < scene.flock().sheep().size(); ++k) {
                const Sheep& s = *scene.flock().sheep()[k];
                if (s.target && s.target != last[k]) {
                    ++targets;
                    EXPECT_TRUE(onScreenGround(scene, *s.target)) << seed << " sheep " << s.id;
                }
                // Cleared targets are stored too, so a sheep sent to the same point again counts
                // as having a new target.
                last[k] = s.target;
            }
        }
        EXPECT_GT(targets, 20) << seed;
    }
}

// Both sheep start with the same orders, mirrored, so the member field alone decides which of them
// walks.
TEST(SheepBehaviourNoel, TheFlockHoldsStillWhileMembersStillWalk) {
    Simulation scene(wide, Theme::noel(), 4);
    const auto flock = addSheep(scene, {2, -22});
    flock->mode = Mode::walking;
    flock->target = float2{4, -22};
    const auto friendly = addSheep(scene, {-2, -22});
    friendly->member = "someone";
    friendly->mode = Mode::walking;
    friendly->target = float2{-4, -22};
    advance(scene, 3);
    EXPECT_EQ(flock->pos, (float2{2, -22}));
    EXPECT_EQ(flock->mode, Mode::grazing);
    // The flock's sheep drops its target rather than pausing, so it would not resume the old walk
    // later.
    EXPECT_FALSE(flock->target);
    EXPECT_LT(friendly->pos.x, -2.5f);
}

TEST(SheepBehaviourPass, TheSameSeedBehavesAlike) {
    Simulation a(wide, Theme::golden(), 42);
    Simulation b(wide, Theme::golden(), 42);
    for (Simulation* scene : {&a, &b}) {
        for (int i = 0; i < 30 * 40; ++i) {
            // The cursor runs from x 300 up to 1599 and wraps, by the step index alone, so both
            // scenes get the same input. They run one after the other, and state shared between
            // them would show as a difference.
            scene->pointer().setCursor(float2{static_cast<float>(300 + (i * 37) % 1300), 880});
            scene->step(frameStep);
        }
    }
    ASSERT_EQ(a.flock().sheep().size(), b.flock().sheep().size());
    for (std::size_t i = 0; i < a.flock().sheep().size(); ++i) {
        EXPECT_EQ(a.flock().sheep()[i]->pos, b.flock().sheep()[i]->pos);
        EXPECT_EQ(a.flock().sheep()[i]->heading, b.flock().sheep()[i]->heading);
        EXPECT_EQ(a.flock().sheep()[i]->mode, b.flock().sheep()[i]->mode);
    }
    // Equal generator states mean that both scenes drew equally often, which catches a stray draw
    // before it has moved any sheep.
    EXPECT_EQ(a.rng.state, b.rng.state);
}

} // namespace
} // namespace fernlow::scene
