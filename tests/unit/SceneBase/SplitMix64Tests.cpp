/*
 * Pins SplitMix64 to exact outputs, so that a seed keeps giving the same stream. next(), unit()
 * and range() share one 64-bit state and advance it by one step per draw; the float draws are
 * compared bit for bit.
 */
#include "SceneBase/SplitMix64.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fernlow::scene {
namespace {

TEST(SplitMix64, FollowsThePublishedSequence) {
    SplitMix64 zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);

    SplitMix64 reference(1234567);
    for (std::uint64_t expected : {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull,
                                   4593380528125082431ull, 16408922859458223821ull}) {
        EXPECT_EQ(reference.next(), expected);
    }
}

TEST(SplitMix64, UnitIsTheTop24BitsOfTheNextValue) {
    SplitMix64 zero(0);
    const float first = zero.unit();
    EXPECT_EQ(first, 0.8833108f);
    // 0xE220A8 is the top 24 bits of the first value, and 16777216 is 2^24. A float holds 24
    // significant bits, so the division loses nothing.
    EXPECT_EQ(first, static_cast<float>(0xE220A8) / 16777216.0f);
    EXPECT_EQ(zero.state, 0x9E3779B97F4A7C15ull); // one step
}

TEST(SplitMix64, UnitStaysBelowOneForTheLargestValue) {
    // This state makes next() return all ones.
    SplitMix64 largest(0x31628AF67B2131ABull);
    // The check draws from a copy, so that largest has not yet stepped when unit() is called.
    SplitMix64 copy = largest;
    ASSERT_EQ(copy.next(), ~0ull);
    const float u = largest.unit();
    EXPECT_LT(u, 1.0f);
    // 0xFFFFFF / 2^24 is the largest possible unit.
    EXPECT_EQ(u, 1.0f - 0x1p-24f);
    SplitMix64 again(0x31628AF67B2131ABull);
    EXPECT_LT(again.range(0, 1), 1.0f);
}

TEST(SplitMix64, DrawsInterleaveOnOneSequence) {
    // Every kind of draw takes exactly one step, so a mixed sequence is one stream.
    SplitMix64 random(0x5EED);
    EXPECT_EQ(random.next(), 0x09F1FD9D03F0A9B4ull);
    EXPECT_EQ(random.unit(), 0.33280110359191895f);
    EXPECT_EQ(random.range(-3.5f, 12.25f), 2.243739128112793f);
    EXPECT_EQ(random.unit(), 0.4407135844230652f);
    EXPECT_EQ(random.next(), 0x0BF2B716F9915475ull);
}

TEST(SplitMix64, RangeRoundsEachStepToFloat) {
    // Computed in double and rounded once this would give 5.7049208.
    SplitMix64 random(1);
    EXPECT_EQ(random.range(-3.7f, 12.9f), 5.704921722412109f);
}

TEST(SplitMix64, RangeWithEqualBoundsStillAdvances) {
    SplitMix64 random(77);
    EXPECT_EQ(random.range(2.5f, 2.5f), 2.5f);
    // The step is taken even though the result is fixed, so later draws do not depend on the
    // bounds.
    EXPECT_EQ(random.state, 77 + 0x9E3779B97F4A7C15ull);
}

TEST(SplitMix64, CopiesDrawTheSameValues) {
    SplitMix64 a(42);
    a.next();
    // Copied after one draw, so the copy must carry the current state and not the seed.
    SplitMix64 b = a;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.range(-1, 1), b.range(-1, 1));
}

} // namespace
} // namespace fernlow::scene
