#include "Records/CircleSnapshot.h"
#include "Records/MemberPath.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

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

// Spots every member's machine must reproduce bit for bit. The numbers were computed with
// tests/data/golden/member_spots.py from the written rules (FNV-1a and SplitMix64 by hand, float32 rounding at
// every step, the full turn 0x40C90FDA), not by this program; "attempt" is the first candidate that stands in view.
struct GoldenSpot {
    const char* member;
    bool away;
    std::int64_t index; // -1: the home spot
    std::uint32_t x, z;
};

scene::float2 fromBits(std::uint32_t x, std::uint32_t z) { return {std::bit_cast<float>(x), std::bit_cast<float>(z)}; }

TEST(MemberPathSpots, GoldenHomesAndSpots) {
    // The widest pasture camera; the script takes it as input.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(MemberPath::camera().tanHalfFovX), 0x3ed0b64fu);
    const GoldenSpot table[] = {
        {"ann", false, -1, 0xc009cd3c, 0xc18723aa},
        {"p-0123456789ab", true, -1, 0x3fc6ac23, 0xc21008e6},
        {"\u7528\u6237", false, -1, 0xbee46eb7, 0xc1719b5c},
        {"daisy", false, -1, 0xbfa8f5c3, 0xc16ccccd}, // (-1.32, -14.8), the pair's first place
        // daisy 0 and 3, ann 0 and 1 land one ulp elsewhere with the nearest float to 2 pi as the full turn.
        {"daisy", false, 0, 0xbf447eff, 0xc1714b72},
        {"daisy", false, 1, 0xbfd2b25c, 0xc1670cd6},
        {"daisy", false, 3, 0xbfa153e3, 0xc1697623},
        {"ann", false, 0, 0xc070b0e2, 0xc18554fe},
        {"ann", false, 1, 0xbfb2e4e8, 0xc195d5b9},
        {"ann", false, 3, 0xbf8f48a5, 0xc17df434},
        {"p-0123456789ab", true, 0, 0x40964b00, 0xc2107686}, // attempt 3
        {"p-0123456789ab", true, 1, 0xc0017616, 0xc2117868}, // attempt 3
        {"p-0123456789ab", true, 3, 0xbd16fd00, 0xc204e524},
    };
    for (const GoldenSpot& row : table) {
        const scene::float2 expected = fromBits(row.x, row.z);
        const scene::float2 got = row.index < 0
                                      ? MemberPath::homeSpot(row.member, row.away)
                                      : MemberPath::spot(row.member, row.away ? Presence::away : Presence::active,
                                                         row.index);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.x), row.x) << row.member << " " << row.index;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.y), row.z) << row.member << " " << row.index;
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(MemberPath::hash("p-0123456789ab", 1), 0xa1bb8e0dcbe6f401ull);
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
