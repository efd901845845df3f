#include "unit/Scene/Sheep/SheepScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fernlow::scene {
namespace {

using namespace fernlow::scene::testing;
using Mood = circle::CircleMember::Mood;

// A scene whose pasture clock is its own clock from a fixed epoch, with one grazing sheep in the middle.
struct MoodScene {
    std::unique_ptr<Simulation> scene = emptyMeadow();
    std::shared_ptr<Sheep> sheep;

    MoodScene() {
        scene->members().setCircleEpoch(1000);
        sheep = addSheep(*scene, {0, -20}, 1000, 1.0f);
    }

    void set(Mood mood) {
        const std::optional<Mood> was = sheep->mood;
        sheep->mood = mood;
        scene->showMood(*sheep, mood, was);
    }

    // Runs the expressions alone, without the rest of the sheep's behaviour, and lands every hop at once.
    std::vector<double> hopsOver(double seconds, float dt = 0.05f) {
        std::vector<double> at;
        const double until = scene->time + seconds;
        while (scene->time < until) {
            scene->time += dt;
            scene->express(*sheep, dt);
            if (sheep->hop != 0) {
                at.push_back(scene->time);
                sheep->hop = 0;
                sheep->hopVel = 0;
            }
        }
        return at;
    }
};

TEST(SimulationShowMood, EveryChangeBouncesAndEndsTheErrand) {
    for (const Mood mood : circle::CircleMember::allMoods) {
        MoodScene m;
        m.sheep->errand = 4;
        m.sheep->hopsLeft = 3;
        m.sheep->zees = {1, 2};
        m.set(mood);
        EXPECT_FALSE(m.sheep->errand);
        EXPECT_EQ(m.sheep->squashVel, mood == Mood::tired ? -0.6f : 1.2f);
        EXPECT_EQ(m.sheep->squash, mood == Mood::tired ? 0.8f : 0.9f);
        EXPECT_EQ(m.sheep->zees.empty(), mood != Mood::tired) << circle::rawValue(mood);
    }
}

TEST(SimulationShowMood, CalmAfterABusySpellWalksOffTheTrot) {
    MoodScene m;
    m.scene->time = 50;
    m.sheep->mood = Mood::busy;
    m.sheep->pace = 1.4f;
    m.sheep->heading = 0;
    m.set(Mood::calm);
    EXPECT_EQ(m.sheep->pantUntil, 56);
    EXPECT_EQ(m.sheep->mode, Sheep::Mode::walking);
    EXPECT_EQ(m.sheep->target, (float2{2, -20}));
    // Facing a spot it may not stand on, it stands alert for 4 s instead.
    MoodScene blocked;
    blocked.sheep->mood = Mood::busy;
    blocked.sheep->pace = 1.4f;
    blocked.sheep->pos = {0, -11.5f};
    blocked.sheep->heading = 1.5707964f; // towards the camera, out of the view
    blocked.set(Mood::calm);
    EXPECT_EQ(blocked.sheep->mode, Sheep::Mode::alert);
    EXPECT_FALSE(blocked.sheep->target);
    EXPECT_EQ(blocked.sheep->timer, 4);
    // Without a trot to walk off it simply grazes on.
    MoodScene rested;
    rested.sheep->mood = Mood::busy;
    rested.sheep->pace = 0.9f;
    rested.set(Mood::calm);
    EXPECT_EQ(rested.sheep->pantUntil, 0);
    EXPECT_EQ(rested.sheep->mode, Sheep::Mode::grazing);
    EXPECT_GE(rested.sheep->timer, 6);
    EXPECT_LT(rested.sheep->timer, 14);
}

TEST(SimulationShowMood, HappyDashesOrHopsOnTheSpot) {
    MoodScene m;
    m.set(Mood::happy);
    EXPECT_EQ(m.sheep->mode, Sheep::Mode::fleeing);
    EXPECT_EQ(m.sheep->target, (float2{1.5f, -21}));
    EXPECT_EQ(m.sheep->hopVel, 1.25f);
    EXPECT_EQ(m.sheep->hopsLeft, 0);
    // Where the dash would leave the view it hops twice more where it stands.
    MoodScene edge;
    edge.sheep->pos = groundAtDepth(*edge.scene, 20, -12);
    edge.sheep->pos.x += 30;
    ASSERT_FALSE(edge.scene->isStandable(edge.sheep->pos + float2{1.5f, -1}, edge.sheep->pos));
    edge.set(Mood::happy);
    EXPECT_EQ(edge.sheep->mode, Sheep::Mode::alert);
    EXPECT_EQ(edge.sheep->hopsLeft, 2);
    EXPECT_EQ(edge.sheep->timer, 2.2f);
    EXPECT_EQ(edge.sheep->expressLeft, 6);
}

TEST(SimulationShowMood, MissingSendsThreeHeartsThatFadeOnThePastureClock) {
    MoodScene m;
    m.scene->time = 10;
    m.sheep->hearts = {1, 2, 3, 4};
    m.scene->pointer().setCursorGround({3, -20});
    m.set(Mood::missing);
    EXPECT_EQ(m.sheep->hearts, (std::vector<double>{1010, 1010.35, 1010.7}));
    EXPECT_EQ(m.sheep->mode, Sheep::Mode::alert);
    EXPECT_EQ(m.sheep->look, 1); // towards the pointer
    // Each heart goes 2.6 s after its time: all three are gone before the next one rises at 3.2 s.
    m.scene->time = 12.65;
    m.scene->express(*m.sheep, 0.01f);
    EXPECT_EQ(m.sheep->hearts.size(), 2u);
    m.scene->time = 13.31;
    m.scene->express(*m.sheep, 0.01f);
    EXPECT_TRUE(m.sheep->hearts.empty());
}

TEST(SimulationExpress, AHappySheepHopsSixTimesAtGrowingGaps) {
    MoodScene m;
    m.set(Mood::happy);
    m.sheep->mode = Sheep::Mode::grazing; // the dash is over
    m.sheep->hop = 0;
    m.sheep->hopVel = 0;
    const std::vector<double> hops = m.hopsOver(100);
    const double expected[] = {5, 10, 17.25, 27.7625, 43.0056, 65.1082};
    ASSERT_EQ(hops.size(), 6u);
    for (std::size_t i = 0; i < hops.size(); ++i) {
        EXPECT_NEAR(hops[i], expected[i], 0.05 * (i + 2)) << i;
    }
    EXPECT_EQ(m.sheep->expressLeft, 0);
}

TEST(SimulationExpress, AHopDueInTheAirWaitsWithoutUsingItUp) {
    MoodScene m;
    m.set(Mood::happy);
    m.sheep->mode = Sheep::Mode::grazing;
    m.sheep->hop = 0.2f; // still up when the first hop is due at 5 s
    m.scene->time = 0;
    for (int i = 0; i < 101; ++i) {
        m.scene->time += 0.05;
        m.scene->express(*m.sheep, 0.05f);
    }
    EXPECT_EQ(m.sheep->expressLeft, 6);
    EXPECT_NEAR(m.sheep->expressTimer, 0.4f - 0.05f, 1e-4f);
    m.sheep->hop = 0;
    EXPECT_EQ(m.hopsOver(0.5).size(), 1u);
    EXPECT_EQ(m.sheep->expressLeft, 5);
}

TEST(SimulationExpress, ATiredSheepPutsOutSleepMarksOnceAsleep) {
    MoodScene m;
    m.set(Mood::tired);
    // Not yet asleep enough at 1.4 s: it retries every half second.
    std::vector<std::size_t> marks;
    for (int i = 0; i < 60; ++i) {
        m.scene->time += 0.05;
        if (i == 40) m.sheep->asleep = 0.9f;
        m.scene->express(*m.sheep, 0.05f);
        marks.push_back(m.sheep->zees.size());
    }
    EXPECT_EQ(marks[39], 0u);
    EXPECT_EQ(m.sheep->zees.size(), 1u);
    EXPECT_NEAR(m.sheep->zees[0], 2.4, 0.1); // due at 1.4 s, retried at 1.9 s and 2.4 s
    EXPECT_EQ(m.sheep->expressLeft, 7);
    // Sleep marks fade 3.2 s after they rose.
    m.scene->time = m.sheep->zees[0] + 3.25;
    m.scene->express(*m.sheep, 0.0f);
    EXPECT_TRUE(m.sheep->zees.empty());
}

TEST(SimulationExpress, TheBusyTrotSlowsAfterHalfAnHour) {
    struct Case {
        double busyFor;
        float goal;
    };
    for (const Case c : {Case{10, 1.7f}, Case{1799, 1.7f}, Case{1950, 1.25f}, Case{2100, 0.8f}, Case{5000, 0.8f}}) {
        MoodScene m;
        m.scene->time = 6000;
        m.sheep->mood = Mood::busy;
        m.sheep->busySince = 6000 - c.busyFor;
        m.sheep->pace = c.goal;
        m.scene->express(*m.sheep, 0.05f);
        EXPECT_NEAR(m.sheep->pace, c.goal, 1e-5f) << c.busyFor;
        // Below the goal it catches up at 1.5 per second, above it it eases off at 0.45.
        m.sheep->pace = c.goal - 0.5f;
        m.scene->express(*m.sheep, 0.05f);
        EXPECT_NEAR(m.sheep->pace, c.goal - 0.5f + 0.5f * 0.075f, 1e-5f);
        m.sheep->pace = c.goal + 0.5f;
        m.scene->express(*m.sheep, 0.05f);
        EXPECT_NEAR(m.sheep->pace, c.goal + 0.5f - 0.5f * 0.0225f, 1e-5f);
    }
}

TEST(SimulationExpress, WithoutAMoodOnlyTheMarksFadeAndThePaceFalls) {
    MoodScene m;
    m.scene->time = 100;
    m.sheep->hearts = {1090, 1099};
    m.sheep->zees = {90, 99};
    m.sheep->pace = 0.0505f;
    m.sheep->expressLeft = 3;
    m.sheep->expressTimer = 0.01f;
    m.scene->express(*m.sheep, 0.05f);
    EXPECT_EQ(m.sheep->hearts, (std::vector<double>{1099}));
    EXPECT_EQ(m.sheep->zees, (std::vector<double>{99}));
    EXPECT_EQ(m.sheep->pace, 0); // below 0.05 it stops
    EXPECT_EQ(m.sheep->expressLeft, 3);
    EXPECT_EQ(m.sheep->expressTimer, 0.01f);
}

TEST(SimulationExpress, HoveringRemindsOfTheMoodAtMostEverySixSeconds) {
    MoodScene m;
    m.sheep->mood = Mood::missing;
    m.scene->pointer().setHovered(HitTarget::sheep(m.sheep->id));
    int hearts = 0;
    for (int i = 0; i < 400; ++i) { // 20 s
        m.scene->time += 0.05;
        const std::size_t before = m.sheep->hearts.size();
        m.scene->express(*m.sheep, 0.05f);
        if (m.sheep->hearts.size() > before) ++hearts;
    }
    EXPECT_EQ(hearts, 4); // at 0.35 s, then every 6 s and a little
    // Calm has nothing to remind of.
    MoodScene calm;
    calm.sheep->mood = Mood::calm;
    calm.scene->pointer().setHovered(HitTarget::sheep(calm.sheep->id));
    calm.scene->time = 10;
    calm.scene->express(*calm.sheep, 0.05f);
    EXPECT_EQ(calm.sheep->expressLeft, 0);
}

} // namespace
} // namespace fernlow::scene
