#include "Circle/Records/CircleSnapshot.h"
#include "Circle/Records/MemberPath.h"
#include "Scene/Base/SplitMix64.h"
#include "Scene/Base/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::circle {
namespace {

using Presence = CircleMember::Presence;

TEST(MemberPathHash, GoldenValues) {
    EXPECT_EQ(MemberPath::hash("abc", 3), 0x9d9c4a001a222b32ull);
    EXPECT_EQ(MemberPath::hash("abc", 7), 0x7e21511e2ae5c4a8ull);
    // The salt enters through the prime, and every UTF-8 byte counts.
    EXPECT_NE(MemberPath::hash("abc", 0), MemberPath::hash("abc", 1));
    EXPECT_NE(MemberPath::hash("é", 3), MemberPath::hash("e", 3));
    EXPECT_EQ(MemberPath::hash("", 0), scene::SplitMix64(0xcbf29ce484222325ull).next());
}

TEST(MemberPathViews, OneCameraPerPastureTheme) {
    std::size_t pastures = 0;
    for (const auto& theme : scene::Theme::all()) pastures += theme.kind == scene::Theme::Kind::pasture;
    EXPECT_EQ(MemberPath::views().size(), pastures);
    for (const auto& view : MemberPath::views()) {
        EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
        EXPECT_LE(view.tanHalfFovX, MemberPath::camera().tanHalfFovX);
    }
}

TEST(MemberPathIndex, AsleepStaysHomeOthersMoveOncePerPeriod) {
    EXPECT_EQ(MemberPath::index("ann", Presence::asleep, 1e9), -1);
    EXPECT_EQ(MemberPath::spot("ann", Presence::asleep, -1), MemberPath::homeSpot("ann", false));
    const double u = scene::SplitMix64(MemberPath::hash("ann", 7)).unit();
    for (auto [presence, period] : {std::pair{Presence::active, 34.0}, std::pair{Presence::away, 55.0}}) {
        // The index turns over where t + P u crosses a multiple of P.
        const double turn = 1767139200.0 - std::fmod(1767139200.0 + period * u, period) + period;
        const auto before = MemberPath::index("ann", presence, turn - 0.01);
        EXPECT_EQ(MemberPath::index("ann", presence, turn + 0.01), before + 1);
        EXPECT_EQ(MemberPath::index("ann", presence, turn + period - 0.02), before + 1);
    }
}

TEST(MemberPathSpots, PairMembersStandBesideTheCentre) {
    const auto daisy = MemberPath::homeSpot("daisy", false);
    const auto iris = MemberPath::homeSpot("iris", false);
    EXPECT_EQ(daisy.x, -1.32f);
    EXPECT_EQ(iris.x, 1.32f);
    EXPECT_EQ(daisy.y, iris.y);
    EXPECT_TRUE(MemberPath::inView(daisy));
    for (std::int64_t index = 0; index < 20; ++index) {
        const auto spot = MemberPath::spot("daisy", Presence::active, index);
        EXPECT_LE(scene::distance(spot, daisy), 0.72f + 1e-5f);
    }
}

TEST(MemberPathSpots, EveryHomeAndSpotIsInViewOrAFallback) {
    for (std::string id : {"ann", "bob", "carol", "9f3c", "用户"}) {
        for (bool away : {false, true}) {
            const auto home = MemberPath::homeSpot(id, away);
            const scene::float2 fallback = away ? scene::float2{0, -30} : scene::float2{0, -15};
            EXPECT_TRUE(MemberPath::inView(home) || home == fallback) << id;
            // Away sheep stand about twice as far back.
            EXPECT_LE(home.y, away ? -20 : -10) << id;
            const Presence presence = away ? Presence::away : Presence::active;
            for (std::int64_t index = 0; index < 5; ++index) {
                const auto spot = MemberPath::spot(id, presence, index);
                EXPECT_TRUE(spot == home || MemberPath::inView(spot)) << id;
                EXPECT_LE(scene::distance(spot, home), (away ? 4.0f : 2.6f) + 1e-4f) << id;
            }
        }
    }
}

TEST(MemberPathVisibility, RejectsPointsOffScreenOrTooNear) {
    EXPECT_FALSE(MemberPath::inView({0, -2}));
    EXPECT_FALSE(MemberPath::inView({0, 5}));
    EXPECT_FALSE(MemberPath::inView({200, -20}));
    EXPECT_FALSE(MemberPath::inView({0, -500}));
}

TEST(MemberPathFlowers, ColourEveryMember) {
    CircleSnapshot s;
    CircleMember a;
    a.id = "daisy";
    CircleMember b;
    b.id = "x";
    b.flower = 7;
    s.members = {a, b};
    const auto colours = MemberPath::flowerColors(s);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours.at("daisy"), (scene::float3{0.36f, 0.58f, 0.99f}));
    EXPECT_EQ(colours.at("x"), (scene::float3{0.34f, 0.7f, 0.36f}));
}

} // namespace
} // namespace fernlow::circle
