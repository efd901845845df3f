/*
 * Draws dew drops as sprites over a hand-made meadow and judges them by single pixels read back
 * from the picture. The fixture first draws the same scene without sprites, and most checks
 * measure how far a pixel has moved from that bare picture.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::render {
namespace {

using frame::FrameData;
using frame::SpriteInstance;
using frame::StackItem;

constexpr int W = 320;
constexpr int H = 180;

FrameData frameWith(std::vector<SpriteInstance> sprites) {
    FrameData frame;
    frame.uniforms.viewport = {W, H, 1.0f / W, 1.0f / H};
    const scene::Theme& golden = scene::Theme::golden();
    frame.uniforms.lightWarm = {golden.spriteWarm.x, golden.spriteWarm.y, golden.spriteWarm.z, 1};
    frame.sprites = std::move(sprites);
    // The count is read from the frame's own vector, because the parameter was moved from on the
    // line above. One stack item covers all the sprites in their given order.
    frame.stack = {StackItem::sprites(0, static_cast<int>(frame.sprites.size()))};
    return frame;
}

SpriteInstance drop(float x, float y, float r, float alpha, float kind, float lit = 0) {
    return {{x, y, r, 0}, {lit, 0.3f, alpha, kind}, {10, 0, 0, 0}, {}};
}

// Sums the three channel differences without sign, so channels off by 10, 5 and 15 give 30.
double difference(const testing::Rgb& a, const testing::Rgb& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

class DewDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::composeGpu());
        // This flag is static and outlives the test, so TearDown has to clear it for whatever runs
        // next in the process.
        Compositor::sparesBlades = true;
        meadow = testing::handMadeMeadow(W, H, false);
        into = testing::drawable(W, H);
        // Comes last, since drawing needs both the meadow and the target.
        bare = draw(frameWith({}));
    }
    void TearDown() override { Compositor::sparesBlades = false; }

    std::vector<std::uint8_t> draw(const FrameData& frame) {
        return testing::compose(testing::composeCompositor(), frame, meadow, into);
    }
    testing::Rgb at(const std::vector<std::uint8_t>& picture, int x, int y) const {
        return testing::pixelAt(picture, W, x, y);
    }

    Meadow meadow;
    std::shared_ptr<Texture> into;
    std::vector<std::uint8_t> bare;
};

TEST_F(DewDraw, DropsAreRoundBeadsOfTheirOpacityOverAFaintGlow) {
    // A blue-star drop on the grass, one faded out beside it, and the glow around the first only.
    const std::vector<std::uint8_t> picture = draw(frameWith({
        {{100, 130, 30, 30}, {1, 1, 1, 1}, {9, 0, 0, 0.8f}, {0, 1, 0, 0}},
        drop(100, 130, 14, 1, 0),
        drop(220, 130, 14, 0, 0),
    }));
    testing::writeCrop(picture, W, H, 60, 100, 200, 60, 4, "dew-drops");
    EXPECT_GT(difference(at(picture, 100, 130), at(bare, 100, 130)), 30) << "the drop shows";
    EXPECT_GT(difference(at(picture, 100, 140), at(bare, 100, 140)), 20) << "inside its radius";
    // The sample at y = 150 lies 20 from the centre, outside the drop's radius of 14, while y =
    // 140 lies 10 from it, inside.
    EXPECT_LT(difference(at(picture, 100, 150), at(bare, 100, 150)),
              difference(at(picture, 100, 140), at(bare, 100, 140)))
        << "only the faint glow beyond it";
    EXPECT_LT(difference(at(picture, 220, 130), at(bare, 220, 130)), 3) << "a drop of no opacity is not drawn";
    EXPECT_LT(difference(at(picture, 160, 130), at(bare, 160, 130)), 3) << "nothing between them";
    // The blue flower tints its drop.
    const testing::Rgb centre = at(picture, 100, 130);
    // Compares blue minus green with the same on bare grass, so an equal brightening of both
    // channels does not pass for a tint.
    EXPECT_GT(centre.b - centre.g, at(bare, 100, 130).b - at(bare, 100, 130).g);
}

TEST_F(DewDraw, APointerDropletAndALitDropDrawToo) {
    const std::vector<std::uint8_t> plain = draw(frameWith({drop(100, 130, 14, 1, 4)}));
    // Differs from the plain drop only in the lit argument. The pixel compared is 13 below the
    // centre, just inside the radius of 14.
    const std::vector<std::uint8_t> lit = draw(frameWith({drop(100, 130, 14, 1, 4, 1)}));
    // The lit ring lies near the edge.
    EXPECT_GT(at(lit, 100, 143).luma(), at(plain, 100, 143).luma() + 5);
    const std::vector<std::uint8_t> droplet = draw(frameWith({drop(200, 130, 5, 1, -1)}));
    EXPECT_GT(difference(at(droplet, 200, 130), at(bare, 200, 130)), 15);
}

} // namespace
} // namespace fernlow::render
