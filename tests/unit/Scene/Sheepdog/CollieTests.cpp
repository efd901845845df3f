/*
 * Drives the collie through its modes, its gait and its drawing. Scenes come without a dog, so
 * DogMeadow adds one to an empty meadow, steps it at a fixed rate and collects the modes it passes
 * through. Many tests shorten the dog's remaining time or set its mode directly to force the next
 * change, then read its public fields. The gait and skeleton tests need no meadow and work on a
 * bare Collie, and the last test goes through the scene's frame, hit test and pointer calls.
 */
#include "SceneBase/Terrain.h"
#include "Scene/Sheepdog/Collie.h"
#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Sheep/SheepScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace fernlow::scene {
namespace {

using Mode = Collie::Mode;
using testing::addSheep;
using testing::emptyMeadow;

constexpr float dt = 1.0f / 30;

// A meadow with the dog in it and no sheep.
struct DogMeadow {
    DogMeadow() : scene(emptyMeadow()), dog(scene->addCollie()) {}
    void run(float seconds, bool hover = false) {
        // The mode is noted after each step, so seen leaves out the one the dog had before the
        // first step. Adding up dt in floats can make a run one step longer than its seconds
        // suggest, so the timings below leave some slack.
        for (float t = 0; t < seconds; t += dt) {
            dog.step(dt, scene->dogMeadow(), hover);
            seen.insert(dog.mode);
        }
    }
    // The constructor gets dog from scene->addCollie(), and members are built in the order they
    // are declared, so scene has to stay above dog.
    std::unique_ptr<Simulation> scene;
    Collie& dog;
    std::set<Mode> seen;
};

TEST(Collie, IsSwitchedOffSoNoSceneHasADog) {
    EXPECT_FALSE(Collie::isEnabled);
    Simulation scene({1440, 900}, Theme::golden(), 5);
    EXPECT_EQ(scene.dog, nullptr);
    EXPECT_FALSE(scene.dogSpot().has_value());
    EXPECT_TRUE(scene.frame(1).dog.empty());
    // Coat numbers end at 7, and anything past that gives no coat. The drawing test uses this to
    // check the number in each blob.
    EXPECT_EQ(Collie::coat(7), Collie::Coat::toes);
    EXPECT_FALSE(Collie::coat(8).has_value());
}

TEST(Collie, AStillDogStandsOnItsNeutralPaws) {
    const Collie dog;
    EXPECT_EQ(dog.mode, Mode::sit);
    EXPECT_EQ(dog.rng.state, 40877u);
    for (const Collie::Foot& foot : dog.feet) {
        EXPECT_FALSE(foot.support.has_value());
        EXPECT_FALSE(foot.liftOff.has_value());
        EXPECT_EQ(foot.swing, 0);
        // Paw points are relative to the dog, so the expected height is the difference between the
        // ground under the paw and under the dog, plus 0.042. Where the paw's ground is 0.01
        // higher, the paw is at 0.052.
        const float ground = Terrain::height(dog.position.x + foot.point.x, dog.position.y + foot.point.z) -
                             Terrain::height(dog.position.x, dog.position.y);
        EXPECT_NEAR(foot.point.y, ground + 0.042f, 1e-6);
    }
    // Front paws ahead of the hind ones, odd paws on the positive side.
    const float2 side{-std::sin(dog.heading), std::cos(dog.heading)};
    const float2 forward{std::cos(dog.heading), std::sin(dog.heading)};
    EXPECT_GT(dot(forward, dog.feet[0].point.xz()), dot(forward, dog.feet[2].point.xz()));
    EXPECT_GT(dot(side, dog.feet[1].point.xz()), 0);
    EXPECT_LT(dot(side, dog.feet[0].point.xz()), 0);
}

TEST(Collie, WithoutSheepItNeverStalksAndGoesOutFromSitting) {
    DogMeadow m;
    m.run(5.5f);
    EXPECT_TRUE(m.dog.mode == Mode::walk || m.dog.mode == Mode::watch) << "an outing, or watching when none fits";
    m.run(120);
    EXPECT_FALSE(m.seen.count(Mode::stalk));
    EXPECT_TRUE(m.seen.count(Mode::walk));
    EXPECT_GE(m.dog.outings, 2);
    // It stays on its strip of meadow.
    EXPECT_GE(m.dog.position.y, -15.7f);
    EXPECT_LE(m.dog.position.y, -11.55f);
}

TEST(Collie, AnOutingWithNoSpotInViewWatchesAndTriesAgain) {
    DogMeadow m;
    m.dog.position = {60, -13}; // every candidate lies far off the right edge
    // Less than one step of 1/30 s is left, so the next step ends the sitting and looks for an
    // outing.
    m.dog.remaining = 0.01f;
    m.dog.step(dt, m.scene->dogMeadow(), false);
    EXPECT_EQ(m.dog.mode, Mode::watch);
    // With no spot found the dog watches for two seconds before trying again. The outing is not
    // counted and no goal is left behind.
    EXPECT_NEAR(m.dog.remaining, 2, 1e-6);
    EXPECT_EQ(m.dog.outings, 0);
    EXPECT_FALSE(m.dog.goal.has_value());
}

TEST(Collie, APressedDogGreetsUntilLetGoAndThenWatches) {
    DogMeadow m;
    m.dog.pet();
    // Ten seconds is far longer than a greeting lasts after release, which shows that the time
    // does not run out while the dog is held.
    m.run(10);
    EXPECT_EQ(m.dog.mode, Mode::greet);
    EXPECT_TRUE(m.dog.lively());
    m.dog.held = false;
    // Once let go, the greeting ends between 2.5 and 2.7 seconds later.
    m.run(2.5f);
    EXPECT_EQ(m.dog.mode, Mode::greet);
    m.run(0.2f);
    EXPECT_EQ(m.dog.mode, Mode::watch);
}

TEST(Collie, AttentionRunsOutOnceTheHoverNoLongerCounts) {
    DogMeadow m;
    m.run(0.5f, true);
    // Hovering keeps refilling the attention to 1.2 seconds. After 1.1 seconds without it a little
    // is left, and 0.2 more brings it to exactly zero, not below.
    EXPECT_EQ(m.dog.attention, 1.2f);
    EXPECT_EQ(m.dog.mode, Mode::sit) << "a sitting dog only stays put";
    m.run(1.1f, false);
    EXPECT_GT(m.dog.attention, 0);
    m.run(0.2f, false);
    EXPECT_EQ(m.dog.attention, 0);
}

TEST(Collie, OfTwoSheepAtOneDistanceTheEarlierIsWatched) {
    DogMeadow m;
    const float2 p = m.dog.position;
    // Both sheep are 3 away, one on each side, so distance cannot decide and the order of adding
    // must. A comparison that lets a later equal distance win would pick the second.
    const auto first = addSheep(*m.scene, {p.x + 3, p.y});
    const auto second = addSheep(*m.scene, {p.x - 3, p.y});
    // Five seconds keep the dog in watch mode through the step that picks the sheep.
    m.dog.begin(Mode::watch, 5, std::nullopt);
    m.dog.step(dt, m.scene->dogMeadow(), false);
    ASSERT_TRUE(m.dog.watching.has_value());
    EXPECT_EQ(*m.dog.watching, first->id);
    EXPECT_NE(*m.dog.watching, second->id);

    // With a sheep, sitting turns into stalking it.
    m.dog.begin(Mode::sit, 0.01f, std::nullopt);
    m.dog.step(dt, m.scene->dogMeadow(), false);
    EXPECT_EQ(m.dog.mode, Mode::stalk);
}

TEST(Collie, WalkingPawsKeepClearOfTheMidlineAndNearTheirPlace) {
    DogMeadow m;
    m.dog.remaining = 0.01f;
    float worstMidline = 1;
    int swings = 0;
    for (int i = 0; i < 600; ++i) {
        m.dog.step(dt, m.scene->dogMeadow(), false);
        const float2 side{-std::sin(m.dog.heading), std::cos(m.dog.heading)};
        for (int f = 0; f < 4; ++f) {
            const Collie::Foot& foot = m.dog.feet[static_cast<std::size_t>(f)];
            const float k = f % 2 == 1 ? 1.0f : -1.0f;
            // Odd paws belong on the positive side and even ones on the negative, so k makes the
            // distance positive on a paw's own side. A paw that crossed the midline would give a
            // negative value.
            worstMidline = std::min(worstMidline, k * dot(side, foot.point.xz()));
            EXPECT_LT(length(foot.point.xz()), 0.75f);
            if (foot.swing > 0.1f) ++swings;
        }
    }
    EXPECT_GE(worstMidline, 0.058f - 1e-5);
    // A dog that never left its seat would pass the checks above without testing the gait, so some
    // paws must have swung.
    EXPECT_GT(swings, 0) << "the dog walked";
}

TEST(Collie, InAFullTrotEachHindPawStepsWithTheOtherSidesFrontPaw) {
    Collie dog;
    dog.sit = 0;
    dog.gait = 1;
    dog.trot = 1;
    // Forty values of stride from 0 to 0.975 cover the whole cycle. Calling moveFeet directly
    // keeps trot and gait at one, where step could change them.
    for (int i = 0; i < 40; ++i) {
        dog.stride = static_cast<float>(i) / 40;
        dog.moveFeet(dt, 0, 0.02f);
        EXPECT_NEAR(dog.feet[1].swing, dog.feet[2].swing, 1e-5) << dog.stride;
        EXPECT_NEAR(dog.feet[0].swing, dog.feet[3].swing, 1e-5) << dog.stride;
    }
    // At a walk they part.
    dog.trot = 0;
    dog.stride = 0.3f;
    dog.moveFeet(dt, 0, 0.02f);
    EXPECT_NE(dog.feet[1].swing, dog.feet[2].swing);
}

TEST(Collie, ACrouchedHeadStaysBelowTheShoulder) {
    Collie dog;
    dog.sit = 0;
    dog.low = 1;
    dog.mode = Mode::stalk;
    const Collie::Skeleton crouched = dog.skeleton();
    // Full crouch puts the head at least 0.011 below the shoulder; the extra 1e-6 allows for
    // rounding.
    EXPECT_LE(crouched.head.y, crouched.shoulder.y - 0.011f + 1e-6);
    dog.low = 0;
    const Collie::Skeleton standing = dog.skeleton();
    EXPECT_GT(standing.head.y, standing.shoulder.y);
    EXPECT_GE(standing.head.y, 0.197f - 0.05f);
}

TEST(Collie, TheSceneDrawsHitsAndPetsItsDog) {
    DogMeadow m;
    Simulation& scene = *m.scene;
    const frame::FrameData frame = scene.frame(2);
    ASSERT_EQ(frame.dog.size(), static_cast<std::size_t>(Collie::poseHeader + Collie::recordsPerBlob * Collie::blobCount));
    EXPECT_EQ(frame.dog[3].x, Collie::blobCount);
    // Bounds hold every blob centre.
    for (int b = 0; b < Collie::blobCount; ++b) {
        // A blob takes four records. The first has its centre in x and y and its coat number in w.
        // Records 4 and 5 hold the low and high corners of the bounds.
        const frame::float4 c = frame.dog[static_cast<std::size_t>(Collie::poseHeader + 4 * b)];
        EXPECT_LE(frame.dog[4].x, c.x);
        EXPECT_GE(frame.dog[5].y, c.y);
        EXPECT_TRUE(Collie::coat(static_cast<int>(c.w)).has_value());
    }

    const std::optional<Simulation::DogSpot> spot = scene.dogSpot();
    ASSERT_TRUE(spot.has_value());
    EXPECT_EQ(scene.hitTest(spot->center), HitTarget::collie());
    EXPECT_TRUE(scene.rect(HitTarget::collie()).has_value());
    EXPECT_TRUE(scene.pointerDown(spot->center));
    EXPECT_TRUE(m.dog.held);
    EXPECT_EQ(m.dog.mode, Mode::greet);
    EXPECT_TRUE(scene.isDragging());
    scene.pointerUp(spot->center);
    EXPECT_FALSE(m.dog.held);
}

} // namespace
} // namespace fernlow::scene
