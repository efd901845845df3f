/*
 * Draws one pasture frame twice through the compositor, with its dew sprites and without them, and
 * checks that the pixel under the first drop differs clearly. A circle snapshot, posted touches
 * and ninety steps bring the simulation to the state whose frame feeds both drawings. The touch
 * feed is static state shared beyond this test, so it is reset before the posting and again at the
 * end.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Records/TouchFeed.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fernlow::render {
namespace {

constexpr int W = 320;
constexpr int H = 180;

circle::CircleMember member(const std::string& id) {
    circle::CircleMember m;
    m.id = id;
    m.name = id;
    m.timeZone = "UTC";
    m.updated = 1.7e9;
    return m;
}

// The third value is the same id the snapshot names as the user, so the touch is one the user
// received.
circle::Touch touchFrom(const std::string& from, double at) { return {from + "-1", from, "me", at, at, 1, {}}; }

// A real pasture with two friends waiting beside the user's sheep: the drops stand where the cluster says, over the
// meadow and the sheep.
TEST(DewLook, TheClusterShowsBesideTheUsersSheep) {
    scene::Simulation pasture({W, H}, scene::Theme::golden(), 11);
    pasture.members().setCircleEpoch(1.7e9);
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    snapshot.members = {member("me"), member("amy"), member("bo")};
    pasture.applyCircle(snapshot);
    circle::TouchFeed::reset();
    circle::TouchFeed::post({{"amy", {touchFrom("amy", 1.7e9 + 10)}}, {"bo", {touchFrom("bo", 1.7e9)}}}, {}, false);
    // Ninety steps of 1/30 come to three seconds of scene time.
    for (int i = 0; i < 90; ++i) pasture.step(1.0f / 30);
    const scene::DewCluster& dews = pasture.stage().dews();
    ASSERT_TRUE(dews.anchor) << "the user's sheep is grown and on screen";

    frame::FrameData with = pasture.frame(1);
    frame::FrameData without = with;
    std::erase_if(without.sprites, [](const frame::SpriteInstance& s) { return s.shape.x == 9 || s.shape.x == 10; });
    // The dews come last in their sprite range, so taking them out leaves the stack's ranges valid.
    for (frame::StackItem& item : without.stack) {
        if (item.kind == frame::StackItem::Kind::sprites) {
            // upper is clamped first because lower is then held to it. With 12 sprites cut to 10,
            // a range 8 to 12 becomes 8 to 10, and 10 to 12 becomes the empty range 10 to 10.
            item.upper = std::min(item.upper, static_cast<int>(without.sprites.size()));
            item.lower = std::min(item.lower, item.upper);
        }
    }
    const Meadow& meadow = testing::bakedMeadow(scene::Theme::golden(), W, H);
    auto into = testing::drawable(W, H);
    const std::vector<std::uint8_t> shown = testing::compose(testing::composeCompositor(), with, meadow, into);
    const std::vector<std::uint8_t> hidden = testing::compose(testing::composeCompositor(), without, meadow, into);
    const int x = static_cast<int>(std::lround(dews.drops.front().pos.x));
    const int y = static_cast<int>(std::lround(dews.drops.front().pos.y));
    testing::writeCrop(shown, W, H, x - 40, y - 30, 80, 60, 4, "dew-look");
    const testing::Rgb a = testing::pixelAt(shown, W, x, y);
    const testing::Rgb b = testing::pixelAt(hidden, W, x, y);
    // The three channel differences are summed: 8, 7 and 6 give 21 and pass, while a sum of
    // exactly 20 fails.
    EXPECT_GT(std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b), 20);
    circle::TouchFeed::reset();
}

} // namespace
} // namespace fernlow::render
