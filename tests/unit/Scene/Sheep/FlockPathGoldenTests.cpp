#include "Records/FlockRoom.h"
#include "Scene/Sheep/FlockPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace fernlow::scene {
namespace {

// The first eight sheep of the room "cafe" (generation 0) as every member's machine must lay them out. Computed by
// tests/data/golden/flock_paths.py from the written rules, with only the lens's tanHalfFovY and each sheep's
// visible candidates taken from the program's camera and ground; not by this code.
struct GoldenPath {
    std::uint64_t id;
    std::uint32_t x, z;
    std::uint64_t seed;
    std::uint32_t variation;
    bool lamb;
    std::uint32_t radius;
};

TEST(FlockPathGolden, TheFirstSheepOfARoomStandWhereEveryMachinePutsThem) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(FlockPath::lens().tanHalfFovY), 0x3e9c88bbu);
    const circle::FlockRoom room("cafe", nullptr, 1);
    ASSERT_EQ(room.seed(), 0x1124c80909bf0ad7ull);
    const GoldenPath table[] = {
        {0, 0xbe8b792a, 0xc2001ab0, 0x325f456b906ddd30ull, 0x3f58aaad, false, 0x3f9c28f6},
        {1, 0x3f08ff90, 0xc1a368c9, 0xd1212362d0d60ba7ull, 0x3f57b721, false, 0x3f9c28f6},
        {2, 0xbf914608, 0xc1c0548e, 0x16dfa455a572e42bull, 0x3ec04598, false, 0x3f9c28f6},
        {3, 0x4074dc78, 0xc24731d7, 0xdd409abe30b51ee0ull, 0x3ec30e62, true, 0x3f9c28f6},
        {4, 0xbfddd281, 0xc191d40d, 0xb6142d6bb515e922ull, 0x3eb296bc, false, 0x3f897179},
        {5, 0x406b7113, 0xc1f1b6fa, 0x85f34ec89b536421ull, 0x3ebc0892, false, 0x3f9c28f6},
        {6, 0xc040e97d, 0xc1aa98c2, 0x72d99e159d897bb2ull, 0x3f7ae7d2, false, 0x3f8fc330},
        {7, 0x40dd5e60, 0xc226ca2c, 0xb119ab1d94fc50e6ull, 0x3f39ecba, false, 0x3f9c28f6},
    };
    const auto paths = FlockPath::build(room, 16.0f / 9.0f);
    ASSERT_EQ(paths.size(), 24u); // floor(14 x 16/9)
    for (const GoldenPath& row : table) {
        const FlockPath& path = paths.at(row.id);
        EXPECT_EQ(path.id, row.id);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(path.home.x), row.x) << row.id;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(path.home.y), row.z) << row.id;
        EXPECT_EQ(path.seed, row.seed) << row.id;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(path.variation), row.variation) << row.id;
        EXPECT_EQ(path.lamb, row.lamb) << row.id;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(path.radius), row.radius) << row.id;
    }
}

} // namespace
} // namespace fernlow::scene
