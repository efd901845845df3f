/*
 * Drives Guests directly, without a scene, through files that are dropped, lifted, carried and
 * restored at view points. Each call changes the list of marks and may queue news, which takeNews
 * hands over and empties, so the tests drain it before the action they want to observe. Time
 * passes only in step, and fill and sprites turn the current state into presses and petals for a
 * frame. Marks keep their drop order, and a released one stays in the list until it has sprung
 * back.
 */
#include "SceneBase/Theme.h"
#include "Scene/Guests/Guests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace fernlow::scene {
namespace {

constexpr float2 view{1440, 900};

// The camera gets the aspect ratio of the same view, 1440 / 900 = 1.6, so that view points and
// ground points agree. The fixed default seed keeps random choices the same from run to run.
Guests makeGuests(std::uint64_t seed = 7) {
    return Guests(view, Camera::scene(view.x / view.y, Theme::standard()), seed);
}

// Points on the grass in the lower middle of the view, and one high in the sky.
constexpr float2 grass{720, 720};
constexpr float2 sky{720, 20};

// News is a variant, so the kind is told by the alternative it holds.
template <class T>
int countOf(const std::vector<Guests::News>& news) {
    return static_cast<int>(std::count_if(news.begin(), news.end(), [](const auto& n) { return std::holds_alternative<T>(n); }));
}

// Small steps, as in a running scene, instead of one long one. The sum of float steps can round,
// so the count may be off by one; callers leave slack in their durations.
void run(Guests& guests, float seconds, float dt = 1.0f / 30) {
    for (float t = 0; t < seconds; t += dt) guests.step(dt);
}

TEST(Guests, ADropPressesARestingMarkThatSpringsIn) {
    Guests guests = makeGuests();
    guests.flowers = false;
    guests.dropped(grass);
    std::vector<Guests::News> news = guests.takeNews();
    ASSERT_EQ(news.size(), 1u);
    const auto* landed = std::get_if<Guests::Landed>(&news[0]);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->mark.id, 1);
    EXPECT_EQ(landed->mark.pressVel, 2); // no carry, no speed
    EXPECT_EQ(landed->mark.ring, 0.7f);
    EXPECT_EQ(landed->mark.ringAmp, 1);
    EXPECT_GE(landed->mark.radii.x, 0.3f);
    EXPECT_GE(landed->mark.radii.y, landed->mark.radii.x);
    EXPECT_EQ(guests.kept(), std::vector<float2>{grass});
    EXPECT_TRUE(guests.isLively());

    run(guests, 6);
    ASSERT_EQ(guests.marks.size(), 1u);
    EXPECT_NEAR(guests.marks[0].press, 1, 0.02);
    // Exactly 0, not merely small: below the cut the amplitude is set to rest, which lets the
    // marks count as still.
    EXPECT_EQ(guests.marks[0].ringAmp, 0); // faded below the cut
    EXPECT_FALSE(guests.isLively());
    EXPECT_TRUE(guests.mark(1).has_value());
}

TEST(Guests, AReachableMarkCallsTheSheepOnceAfterAFewSeconds) {
    // Files near the eye lie beyond the sheep's walk; farther up the view they come to look.
    Guests guests = makeGuests();
    guests.dropped(grass);
    // A negative callIn means that this mark will not call the sheep.
    EXPECT_LT(guests.marks.back().callIn, 0);
    float y = 700;
    // Climbs the view 10 points at a time until a drop gets a call time, at most 40 drops. The
    // search avoids fixing a point that depends on the camera.
    while (y > 300 && guests.marks.back().callIn < 0) {
        y -= 10;
        guests.dropped(float2{720, y});
    }
    const Guests::Mark mark = guests.marks.back();
    // Throws away the landings of the search, so that only news from the steps below is counted.
    guests.takeNews();
    ASSERT_GE(mark.callIn, 0) << "no point of the view lies within the sheep's reach";
    EXPECT_GE(mark.callIn, 3.5f);
    EXPECT_LE(mark.callIn, 6.5f);
    int curious = 0;
    // 300 steps of 1/30 s are 10 s, well past the latest call at 6.5 s, so a second call would
    // have time to show.
    for (int i = 0; i < 300; ++i) {
        guests.step(1.0f / 30);
        curious += countOf<Guests::Curious>(guests.takeNews());
    }
    // Only the last mark was within reach, and it calls once.
    EXPECT_EQ(curious, 1);
}

TEST(Guests, TheSeventeenthDropLetsTheOldestMarkGo) {
    Guests guests = makeGuests();
    guests.flowers = false;
    std::vector<float2> points;
    for (int i = 0; i < 17; ++i) {
        // The points run from x = 200 to 1160, all inside the view and all different, so the order
        // in kept() can be checked.
        points.push_back({200.0f + 60.0f * static_cast<float>(i), 700});
        guests.dropped(points.back());
    }
    // One landing for each drop; letting the oldest mark go adds no news of its own.
    EXPECT_EQ(guests.takeNews().size(), 17u);
    EXPECT_EQ(guests.kept(), std::vector<float2>(points.begin() + 1, points.end()));
    // A released mark is no longer found by its id at once, though it stays in marks until its
    // spring has run out.
    EXPECT_FALSE(guests.mark(1).has_value());
    // The released mark springs back and goes.
    run(guests, 8);
    EXPECT_EQ(guests.marks.size(), 16u);
}

TEST(Guests, RestoreTakesTheLastSixteenPlaceablePointsQuietly) {
    Guests guests = makeGuests();
    std::vector<float2> points;
    for (int i = 0; i < 20; ++i) points.push_back({100.0f + 60.0f * static_cast<float>(i), 710});
    guests.restore(points);
    // 20 points less the 16 kept leave out the first 4, and the order stays.
    EXPECT_EQ(guests.kept(), std::vector<float2>(points.begin() + 4, points.end()));
    EXPECT_TRUE(guests.takeNews().empty());
    EXPECT_FALSE(guests.isLively()); // already pressed and still
    EXPECT_EQ(guests.marks.front().press, 1);

    Guests other = makeGuests();
    // A point without ground is skipped and does not spoil the rest of the list.
    other.restore({sky, grass});
    EXPECT_EQ(other.kept(), std::vector<float2>{grass});
}

TEST(Guests, ADropIntoTheSkyMakesNoMarkAndItsLiftReportsNothing) {
    Guests guests = makeGuests();
    guests.dropped(sky);
    std::vector<Guests::News> news = guests.takeNews();
    ASSERT_EQ(news.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Guests::Sky>(news[0]));
    EXPECT_EQ(std::get<Guests::Sky>(news[0]).at, sky);
    EXPECT_TRUE(guests.marks.empty());
    EXPECT_TRUE(guests.kept().empty());

    // No ground lies under the lift, so there is neither a mark to release nor grass to pop.
    guests.lifted(sky);
    EXPECT_TRUE(guests.takeNews().empty());
    EXPECT_TRUE(guests.marks.empty());
    EXPECT_TRUE(guests.isLively()); // the carry has started all the same
}

TEST(Guests, ALiftTakesTheNearestRestingFileAndTheOlderOnATie) {
    struct Case {
        const char* name;
        float2 first;
        float2 second;
        int released;
    };
    const Case cases[] = {
        {"nearer second", {650, 720}, {770, 720}, 1}, // 60 and 50 points from the lift
        {"nearer first", {670, 720}, {780, 720}, 1},  // 50 and 60
        {"tie", {660, 720}, {780, 720}, 1},           // 60 and 60: the older
    };
    for (const Case& c : cases) {
        Guests guests = makeGuests();
        guests.flowers = false;
        guests.dropped(c.first);
        guests.dropped(c.second);
        // Clears the two landings; the news after the lift then holds the lift alone.
        guests.takeNews();
        guests.lifted({720, 720});
        std::vector<Guests::News> news = guests.takeNews();
        ASSERT_EQ(news.size(), 1u) << c.name;
        ASSERT_TRUE(std::holds_alternative<Guests::Lifted>(news[0])) << c.name;
        // Ids count from 1 in drop order, so 3 - nearer is the id of the other mark. The <= gives
        // a tie to the older one: 60 against 60 picks 1.
        const int nearer = distance(c.first, {720, 720}) <= distance(c.second, {720, 720}) ? 1 : 2;
        EXPECT_FALSE(guests.mark(nearer).has_value()) << c.name;
        EXPECT_TRUE(guests.mark(3 - nearer).has_value()) << c.name;
        // The released mark is still at its old index, since no step has run since the lift, so
        // its foot can be compared with the reported ground.
        EXPECT_EQ(std::get<Guests::Lifted>(news[0]).ground, guests.marks[static_cast<std::size_t>(nearer - 1)].foot)
            << c.name;
    }
}

TEST(Guests, ALiftWithNoMarkNearPopsTheGrassThere) {
    Guests guests = makeGuests();
    guests.lifted(grass);
    std::vector<Guests::News> news = guests.takeNews();
    ASSERT_EQ(news.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Guests::Lifted>(news[0]));
    ASSERT_EQ(guests.marks.size(), 1u);
    // The pop starts faster than the 2 of a drop without carry.
    EXPECT_EQ(guests.marks[0].pressVel, 3.6f);
    EXPECT_TRUE(guests.kept().empty()); // not resting
    // Ends the carry that the lift began, so that only the popped mark is left to run out.
    guests.carried(std::nullopt);
    run(guests, 8);
    EXPECT_TRUE(guests.marks.empty());
}

TEST(Guests, ACarryToNowhereEndsWithoutAMark) {
    Guests guests = makeGuests();
    guests.flowers = false;
    guests.lifted(sky);
    // Thirty points a step at 30 steps a second make 900 points a second, one view height, so
    // there is a real carry speed to forget afterwards.
    for (int i = 0; i < 10; ++i) {
        guests.carried(float2{700.0f + 30.0f * static_cast<float>(i), 720});
        guests.step(1.0f / 30);
    }
    guests.carried(std::nullopt);
    guests.takeNews();
    EXPECT_TRUE(guests.marks.empty());
    frame::FrameUniforms u{};
    guests.fill(u, std::nullopt);
    // Only the first pressCount.x entries are filled. A look with x = 0.28 is the press under a
    // carried file, which the sweep test below finds in first place.
    for (int i = 0; i < static_cast<int>(u.pressCount.x); ++i) {
        EXPECT_NE(u.pressLook[i].x, 0.28f) << "no carry press once the file left";
    }
    // A later drop has no carry speed behind it.
    guests.dropped(grass);
    ASSERT_EQ(guests.marks.size(), 1u);
    // The same speed as a drop with no carry at all.
    EXPECT_EQ(guests.marks[0].pressVel, 2);
}

TEST(Guests, AFastSweepGustsAtMostEveryNineTenths) {
    Guests guests = makeGuests();
    guests.lifted({100, 720});
    int gusts = 0;
    float x = 100;
    // Two screen heights a second back and forth across the grass for three seconds.
    for (int i = 0; i < 180; ++i) {
        const float dt = 1.0f / 60;
        // Changes direction every 40 steps. Each step covers 2 * 900 / 60 = 30 points, so a leg is
        // 1200 points and x swings between 100 and 1300, inside the view.
        x += (i / 40 % 2 == 0 ? 1.0f : -1.0f) * 2 * view.y * dt;
        guests.carried(float2{x, 720});
        guests.step(dt);
        for (const Guests::News& n : guests.takeNews()) {
            if (const auto* gust = std::get_if<Guests::Gust>(&n)) {
                ++gusts;
                EXPECT_NEAR(length(gust->heading), 1, 1e-5);
                EXPECT_GT(gust->power, 0);
                EXPECT_LE(gust->power, 1);
            }
        }
    }
    EXPECT_GE(gusts, 2);
    // With 0.9 s between gusts, a first one right at the start leaves room for those near 0.9, 1.8
    // and 2.7 s: four at most.
    EXPECT_LE(gusts, 4); // 3 s / 0.9 s
    // The carry leans the grass and leaves wakes behind it.
    frame::FrameUniforms u{};
    guests.fill(u, std::nullopt);
    // The carry press itself and at least one wake. With no contact given, the carry comes first.
    EXPECT_GE(u.pressCount.x, 2);
    EXPECT_EQ(u.pressLook[0].x, 0.28f);
}

TEST(Guests, PetalsBurstOnlyWithFlowersAndRepeatForTheSameSeed) {
    const std::vector<float3> tints{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    Guests plain = makeGuests();
    plain.flowers = false;
    plain.dropped(grass);
    plain.step(0.1f);
    EXPECT_TRUE(plain.sprites(2, tints).empty());

    // Two guests with equal seeds get equal calls and equal steps; any difference in either would
    // pull their random numbers apart.
    Guests a = makeGuests(42);
    Guests b = makeGuests(42);
    a.dropped(grass);
    b.dropped(grass);
    a.step(0.1f);
    b.step(0.1f);
    const std::vector<frame::SpriteInstance> petals = a.sprites(2, tints);
    EXPECT_GE(petals.size(), 7u);
    EXPECT_LE(petals.size(), 11u);
    EXPECT_EQ(petals, b.sprites(2, tints));
    for (const frame::SpriteInstance& p : petals) {
        EXPECT_EQ(p.shape.x, 5);
        EXPECT_GT(p.color.w, 0);
        EXPECT_LE(p.color.w, 1);
    }
    // Petals take their colours from the tints, so an empty list draws none, even while the petals
    // are alive.
    EXPECT_TRUE(a.sprites(2, {}).empty());
    // Together with the first 0.1 s this makes 2.2 s, after which the last petal is gone.
    run(a, 2.1f);
    EXPECT_TRUE(a.sprites(2, tints).empty());
}

TEST(Guests, PressesKeepTheContactFirstAndTheNewestMarks) {
    Guests guests = makeGuests();
    guests.flowers = false;
    std::vector<float2> points;
    for (int row = 0; row < 2; ++row) {
        // Two rows of 13 give 26 points, of which restore keeps the last 16.
        for (int i = 0; i < 13; ++i) points.push_back({120.0f + 90.0f * static_cast<float>(i), 640.0f + 120.0f * row});
    }
    guests.restore(points); // 16 resting marks
    // Each drop releases one more old mark, but without a step none leaves the list: 16 + 10 = 26
    // marks, more than the 24 presses a frame takes.
    for (int i = 0; i < 10; ++i) guests.dropped(float2{130.0f + 100.0f * static_cast<float>(i), 820}); // 10 more
    const std::size_t total = guests.marks.size();
    ASSERT_GT(total, 24u);

    frame::FrameUniforms u{};
    const float2 contact{1, -14};
    guests.fill(u, std::pair{contact, 0.0f});
    EXPECT_EQ(u.pressCount.x, 24);
    EXPECT_EQ(u.press[0].x, contact.x);
    EXPECT_EQ(u.press[0].y, contact.y);
    // The press holds the reciprocal of the 0.54 radius.
    EXPECT_FLOAT_EQ(u.press[0].z, 1 / 0.54f);
    EXPECT_EQ(u.pressLook[0].y, 0.24f);
    EXPECT_EQ(u.pressLook[0].z, 0);
    // Then marks newest first.
    EXPECT_EQ(u.press[1].x, guests.marks.back().ground.x);
    // After the contact, press[k] is marks[total - k]. With 26 marks the last entry is marks[3],
    // so the three oldest are left out.
    EXPECT_EQ(u.press[23].x, guests.marks[total - 23].ground.x);
    // An old contact has faded.
    guests.fill(u, std::pair{contact, 2.0f});
    // Two seconds of age raise this value from 0.24 to 4.84.
    EXPECT_EQ(u.pressLook[0].y, 0.24f + 4.6f);
    EXPECT_EQ(u.pressLook[0].z, 0);
}

TEST(Guests, RestingMarksKeepTheirGroundClearAndPushAside) {
    Guests guests = makeGuests();
    guests.restore({grass});
    // A copy, because the lift further down changes the mark while its ground is still needed.
    const Guests::Mark mark = guests.marks[0];
    EXPECT_TRUE(guests.blocks(mark.ground));
    EXPECT_FALSE(guests.blocks({mark.ground.x + 40, mark.ground.y}));

    const std::optional<float2> left = guests.beside(mark, -1);
    const std::optional<float2> right = guests.beside(mark, 1);
    ASSERT_TRUE(left && right);
    EXPECT_LT(left->x, mark.ground.x);
    EXPECT_GT(right->x, mark.ground.x);
    EXPECT_FALSE(guests.blocks(*left));
    EXPECT_FALSE(guests.blocks(*right));

    // The push points away from the centre of the mark: to the right on its right side, to the
    // left on its left.
    EXPECT_GT(guests.shove({mark.ground.x + 0.1f, mark.ground.y}).x, 0);
    EXPECT_LT(guests.shove({mark.ground.x - 0.1f, mark.ground.y}).x, 0);
    EXPECT_EQ(guests.shove({mark.ground.x + 40, mark.ground.y}), (float2{0, 0}));

    // A lifted file frees its ground at once.
    guests.lifted(grass);
    // No step runs between the lift and these checks, so the ground must be free before the grass
    // has sprung back.
    EXPECT_FALSE(guests.blocks(mark.ground));
    EXPECT_EQ(guests.shove(mark.ground), (float2{0, 0}));
}

TEST(Guests, ACarriedFileTellsWhereItPasses) {
    Guests guests = makeGuests();
    guests.restore({grass});
    const float2 ground = guests.marks[0].ground;
    // A resting file is not a carried one, even right on the asked point.
    EXPECT_FALSE(guests.carriedPast(ground).has_value());
    guests.carried(grass);
    EXPECT_FALSE(guests.carriedPast(ground).has_value()) << "the carry has no ground until it is stepped";
    guests.step(1.0f / 30);
    const std::optional<Guests::Passing> passing = guests.carriedPast(ground);
    ASSERT_TRUE(passing.has_value());
    EXPECT_LT(passing->nearness, 1);
    EXPECT_NEAR(passing->ground.x, ground.x, 1e-3);
}

} // namespace
} // namespace fernlow::scene
