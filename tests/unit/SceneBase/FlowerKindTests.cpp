/*
 * Checks the flower kinds' raw numbers and colours, then runs firstFreeFlowerKind over a table of
 * taken sets and preferences. The expected kinds show its order: a free preferred room kind, then
 * the first free room kind, and a modulo once all six are taken.
 */
#include "SceneBase/FlowerKind.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

TEST(FlowerKind, RawValuesAndRoomKinds) {
    EXPECT_EQ(flowerKindFromRawValue(0), FlowerKind::blueStar);
    EXPECT_EQ(flowerKindFromRawValue(7), FlowerKind::clover);
    EXPECT_EQ(flowerKindFromRawValue(8), std::nullopt);
    EXPECT_EQ(flowerKindFromRawValue(-1), std::nullopt);
    EXPECT_EQ(roomFlowerKinds.back(), FlowerKind::redTulip);
    EXPECT_EQ(dewAngle(FlowerKind::chamomile), 210);
    EXPECT_EQ(srgb(FlowerKind::pinkFive)[2], 0.7);
    EXPECT_EQ(linear(FlowerKind::clover), (float3{0.09f, 0.5f, 0.12f}));
}

TEST(FlowerKind, FirstFree) {
    struct Case {
        std::set<int> taken;
        std::optional<int> prefer;
        FlowerKind expected;
    };
    // Room kinds have raw values 0 to 5. With all six taken, the preference, or else the count of
    // taken values, is reduced modulo 6: 9 gives 3, orangeDaisy.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, std::nullopt, FlowerKind::blueStar}, // 6 modulo 6
        {{2}, 2, FlowerKind::blueStar},                           // the preferred one is taken: first free
        {{}, 4, FlowerKind::mintLeaves},
        {{0}, std::nullopt, FlowerKind::pinkFive},
        {{0, 1, 2, 3, 4, 5}, 9, FlowerKind::orangeDaisy},         // 9 modulo 6
        {{0, 1, 2, 3, 4, 5, 6}, std::nullopt, FlowerKind::pinkFive}, // 7 taken values
        {{0, 1, 2, 3, 4, 5}, -2, FlowerKind::blueStar},           // a negative remainder
        {{1}, 6, FlowerKind::blueStar},                           // a preference outside the room kinds
    };
    for (const Case& c : cases) {
        // An absent preference prints as -100, a number that no row uses.
        EXPECT_EQ(firstFreeFlowerKind(c.taken, c.prefer), c.expected) << (c.prefer ? *c.prefer : -100);
    }
}

} // namespace
} // namespace fernlow::scene
