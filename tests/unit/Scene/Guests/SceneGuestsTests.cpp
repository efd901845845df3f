#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Sheep/SheepScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fernlow::scene {
namespace {

// The pasture scene hands desktop files to its guests, keeps them across a new scene through its host, and draws
// their presses and petals.
TEST(SceneGuests, ADroppedFileRestsPressesTheGrassAndBurstsIntoPetals) {
    auto scene = testing::emptyMeadow();
    const float2 at{960, 900};
    scene->fileLifted({700, 900});
    scene->fileCarried(float2{800, 900});
    scene->step(1.0f / 30);
    EXPECT_TRUE(scene->isLively());
    scene->fileDropped(at);
    EXPECT_EQ(scene->keptFiles(), std::vector<float2>{at});
    for (int i = 0; i < 6; ++i) scene->step(1.0f / 30);

    const frame::FrameData frame = scene->frame(2);
    EXPECT_GE(frame.uniforms.pressCount.x, 1);
    const auto petals = std::count_if(frame.sprites.begin(), frame.sprites.end(),
                                      [](const frame::SpriteInstance& s) { return s.shape.x == 5; });
    EXPECT_GE(petals, 7);

    // A new scene of the same size gets the resting file back, already pressed and quiet.
    auto again = testing::emptyMeadow();
    again->restoreFiles(scene->keptFiles());
    EXPECT_EQ(again->keptFiles(), std::vector<float2>{at});
    EXPECT_FALSE(again->guests().isLively());
    EXPECT_TRUE(again->guests().blocks(again->guests().marks[0].ground));
}

TEST(SceneGuests, AFileCarriedOffTheMeadowEndsWithoutAMark) {
    auto scene = testing::emptyMeadow();
    scene->fileCarried(float2{900, 900});
    scene->fileCarried(std::nullopt);
    scene->fileDropped(std::nullopt);
    EXPECT_TRUE(scene->keptFiles().empty());
    EXPECT_TRUE(scene->guests().marks.empty());
}

} // namespace
} // namespace fernlow::scene
