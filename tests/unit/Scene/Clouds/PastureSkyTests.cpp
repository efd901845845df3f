#include "Scene/Clouds/PastureSky.h"

#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

constexpr float2 wide{1920, 1080};

// The sky takes every id from the counter it is handed and every draw from the generator it is handed, so the
// scene's clouds and sheep never share an id and its sequence of draws is one, whichever part draws.
TEST(PastureSky, CloudsTakeTheirIdsAndDrawsFromTheScene) {
    const Camera camera = Camera::scene(wide.x / wide.y, Theme::golden());
    struct Case {
        const char* name;
        int count;
        bool shared;
    };
    for (const Case& c : {Case{"restyled", 3, false}, Case{"restyled to none", 0, false}, Case{"shared loop", 16, true}}) {
        SCOPED_TRACE(c.name);
        PastureSky sky(camera, Theme::Kind::pasture);
        SplitMix64 rng(11);
        int nextID = 40;
        const PastureSky::Draw draw{rng, nextID, wide, Theme::Kind::pasture};
        if (c.shared) {
            sky.layOutShared(draw, c.count);
        } else {
            sky.restyleClouds(draw, c.count);
        }
        ASSERT_EQ(sky.clouds().size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(sky.skyOffsets().size(), c.shared ? sky.clouds().size() : 0u);
        EXPECT_EQ(nextID, 40 + c.count);
        for (std::size_t i = 0; i < sky.clouds().size(); ++i) {
            EXPECT_EQ(sky.clouds()[i].id, 41 + static_cast<int>(i));
        }
        // The generator handed in moved on by exactly the draws made; a sky drawing from its own would leave it.
        EXPECT_EQ(rng.state == SplitMix64(11).state, c.count == 0);
    }
}

// A shared room's sky follows the generator handed in alone: two screens that drew different skies before lay out
// the same loop, and the scene's own generator is where it was.
TEST(PastureSky, ASharedLoopFollowsOnlyTheRoomsGenerator) {
    Simulation a(wide, Theme::golden(), 3);
    Simulation b(wide, Theme::golden(), 4);
    ASSERT_NE(a.sky().clouds()[0].puffs, b.sky().clouds()[0].puffs);
    for (Simulation* scene : {&a, &b}) {
        SplitMix64 room(0x5eed);
        scene->sky().layOutShared({room, scene->flock().ids(), scene->size, scene->theme.kind}, 16);
    }
    EXPECT_EQ(a.sky().skyOffsets(), b.sky().skyOffsets());
    ASSERT_EQ(a.sky().clouds().size(), b.sky().clouds().size());
    for (std::size_t i = 0; i < a.sky().clouds().size(); ++i) {
        EXPECT_EQ(a.sky().clouds()[i].puffs, b.sky().clouds()[i].puffs) << i;
        EXPECT_EQ(a.sky().clouds()[i].center, b.sky().clouds()[i].center) << i;
    }
    const std::uint64_t before = a.rng.state;
    SplitMix64 room(0x5eed);
    a.sky().layOutShared({room, a.flock().ids(), a.size, a.theme.kind}, 16);
    EXPECT_EQ(a.rng.state, before);
}

// Clearing the sky for a new room leaves the pieces in flight to their own end, and letting the pieces go leaves
// the clouds.
TEST(PastureSky, TheCloudsAndThePiecesGoSeparately) {
    Simulation scene(wide, Theme::golden(), 5);
    PastureSky& sky = scene.sky();
    sky.blobs().push_back(std::make_shared<Blob>(float2{900, 300}, 3, sky.clouds()[0].id, float2{0, 0}, 0, 0.3f));
    sky.skyOffsets().assign(sky.clouds().size(), 0);
    const std::size_t clouds = sky.clouds().size();
    ASSERT_TRUE(sky.isBusy());
    sky.dropPieces();
    EXPECT_FALSE(sky.isBusy());
    EXPECT_EQ(sky.clouds().size(), clouds);
    sky.blobs().push_back(std::make_shared<Blob>());
    sky.clear();
    EXPECT_TRUE(sky.clouds().empty());
    EXPECT_TRUE(sky.skyOffsets().empty());
    EXPECT_EQ(sky.blobs().size(), 1u);
}

} // namespace
} // namespace fernlow::scene
