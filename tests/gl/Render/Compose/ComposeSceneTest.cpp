#include "gl/Render/Compose/ComposeSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fernlow::render {
namespace {

constexpr int W = 320;
constexpr int H = 180;

// Real stepped scenes of every offered theme composed at a small size over their baked plates, checked for what a
// fault in the passes would break: a frame that is empty or flat, a sheep that is not where the scene put it, a
// sky that is not behind the middle of the frame, a cloud piece that is not in front of the sheep.
class ComposeScene : public ::testing::TestWithParam<const scene::Theme*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::composeGpu());
        Compositor::sparesBlades = false;
        meadow = &testing::bakedMeadow(*GetParam(), W, H);
        into = testing::drawable(W, H);
    }

    std::vector<std::uint8_t> draw(const frame::FrameData& frame) {
        return testing::compose(testing::composeCompositor(), frame, *meadow, into);
    }
    const Compositor::Pipelines& pipes() const {
        const Compositor& c = testing::composeCompositor();
        return c.lastFrame().deep ? *c.deep() : c.flat();
    }
    int firstIndexOf(const std::shared_ptr<RenderPipeline>& pipeline, int from = 0) const {
        const auto& draws = testing::composeCompositor().lastFrame().draws;
        for (std::size_t i = static_cast<std::size_t>(from); i < draws.size(); ++i) {
            if (draws[i].pipeline == pipeline.get()) return static_cast<int>(i);
        }
        return -1;
    }
    int lastIndexOf(const std::shared_ptr<RenderPipeline>& pipeline) const {
        const auto& draws = testing::composeCompositor().lastFrame().draws;
        for (std::size_t i = draws.size(); i-- > 0;) {
            if (draws[i].pipeline == pipeline.get()) return static_cast<int>(i);
        }
        return -1;
    }

    const Meadow* meadow = nullptr;
    std::shared_ptr<Texture> into;
};

TEST_P(ComposeScene, FrameIsNotFlatAndEachSheepShowsWhereItStands) {
    const scene::Theme& theme = *GetParam();
    auto live = testing::steppedScene(theme, W, H, 2.0f);
    const frame::FrameData frame = live->frame(1.0f);
    const std::vector<std::uint8_t> pixels = draw(frame);
    testing::writePng(pixels, W, H, "scene-" + theme.id);
    ASSERT_TRUE(testing::composeCompositor().lastFrame().mainPass);

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        colours.insert(std::uint32_t(pixels[i]) | std::uint32_t(pixels[i + 1]) << 8 | std::uint32_t(pixels[i + 2]) << 16);
    }
    EXPECT_GT(colours.size(), 300u);

    // The sky is lighter than the deep shade, and the top of the frame is not the bottom's colour.
    const testing::Rgb top = testing::meanOf(pixels, W, H, 0, 0, W, H / 10);
    const testing::Rgb bottom = testing::meanOf(pixels, W, H, 0, H - H / 10, W, H);
    EXPECT_GT(std::abs(top.luma() - bottom.luma()) + std::abs(top.b - bottom.b), 8.0);

    // Every sheep big enough to see changes the pixels just above its feet, and only there.
    ASSERT_FALSE(frame.sheep.empty());
    frame::FrameData without = frame;
    without.sheep.clear();
    const std::vector<std::uint8_t> bare = draw(without);
    int checked = 0;
    for (const frame::SheepInstance& s : frame.sheep) {
        const float ppm = s.place.z;
        // Sheep in the bedroom's beds lie in their straw, under the room's front.
        const bool bedded = s.lamp.x > 0.5f;
        if (ppm < 12 || s.state.y < 0.99f || bedded) continue;
        const int x = static_cast<int>(s.place.x), y = static_cast<int>(s.place.y - 0.45f * ppm);
        const int r = std::max(2, static_cast<int>(0.12f * ppm));
        EXPECT_GT(testing::changedShare(bare, pixels, W, H, x - r, y - r, x + r, y + r, 4), 0.5)
            << "sheep at " << s.place.x << ", " << s.place.y;
        ++checked;
    }
    if (!theme.isNoel()) {
        EXPECT_GT(checked, 0);
    }
    // The top corners are sky, far from every sheep.
    EXPECT_LT(testing::changedShare(bare, pixels, W, H, 0, 0, 12, 12), 0.01);
}

TEST_P(ComposeScene, SkyAndBackCloudsLieBehindTheStackAndPulledPiecesInFrontOfIt) {
    const scene::Theme& theme = *GetParam();
    auto live = testing::steppedScene(theme, W, H, 1.0f);
    auto* pasture = dynamic_cast<scene::Simulation*>(live.get());
    ASSERT_TRUE(pasture);
    ASSERT_FALSE(pasture->sky().clouds().empty());
    frame::FrameData frame = live->frame(1.0f);
    draw(frame);
    const int firstSheep = firstIndexOf(pipes().sheep);
    ASSERT_GE(firstSheep, 0);
    int grid = -1;
    for (const auto* stage : {&pipes().plateGrid, &pipes().plateGridTexel}) {
        if (grid < 0) grid = firstIndexOf(*stage);
    }
    ASSERT_GE(grid, 0);
    EXPECT_LT(grid, firstSheep);
    const int backCloud = std::max(firstIndexOf(pipes().cloud), firstIndexOf(pipes().cloudBlit));
    if (backCloud >= 0) {
        EXPECT_LT(backCloud, firstSheep) << "back clouds before the sheep";
    }

    // Pull a piece from the cloud under the pointer and drag it down over the meadow: the cloud it hangs from is
    // drawn in front of every sheep.
    const scene::Cloud& cloud = pasture->sky().clouds().front();
    bool pulled = false;
    for (const scene::Cloud& candidate : pasture->sky().clouds()) {
        const scene::float2 at = candidate.center;
        if (at.x < 10 || at.x > W - 10) continue;
        if (!live->pointerDown(at)) continue;
        for (int i = 1; i <= 12; ++i) {
            live->pointerDragged({at.x, at.y + 4.0f * i});
            live->step(1.0f / 30.0f);
        }
        pulled = true;
        break;
    }
    (void)cloud;
    if (!pulled) GTEST_SKIP() << "no cloud took the press in this scene";
    frame = live->frame(1.0f);
    ASSERT_LT(frame.frontCloudStart, static_cast<int>(frame.clouds.size())) << "a pulled piece makes a front cloud";
    draw(frame);
    const int lastSheep = lastIndexOf(pipes().sheep);
    const int frontCloud = lastIndexOf(pipes().cloud);
    ASSERT_GE(frontCloud, 0);
    EXPECT_GT(frontCloud, lastSheep);
    live->pointerUp({cloud.center.x, cloud.center.y + 48});
}

INSTANTIATE_TEST_SUITE_P(Themes, ComposeScene, testing::everyTheme(), testing::themeName);

} // namespace
} // namespace fernlow::render

namespace fernlow::render {
namespace {

// The near grass is alive: the same meadow a moment later, in its gusts, has moved its live blades, and a pointer
// passing over the grass stirs it where it passes.
TEST(ComposeBlades, LiveBladesSwayWithTheWindAndThePointer) {
    ASSERT_TRUE(testing::composeGpu());
    Compositor::sparesBlades = false;
    const Meadow& meadow = testing::bakedMeadow(scene::Theme::golden(), W, H);
    ASSERT_TRUE(meadow.blades) << "the bake keeps the near blades live";
    auto into = testing::drawable(W, H);
    auto live = testing::steppedScene(scene::Theme::golden(), W, H, 1.0f);
    frame::FrameData frame = live->frame(1.0f);
    frame.sheep.clear();
    frame.stack.clear();
    frame.clouds.clear();
    frame.sprites.clear();
    Compositor& compositor = testing::composeCompositor();
    const std::vector<std::uint8_t> now = testing::compose(compositor, frame, meadow, into);
    ASSERT_TRUE(compositor.lastFrame().deep);
    frame::FrameData later = frame;
    later.uniforms.time.z += 0.9f;
    later.uniforms.time.w += 1.3f;
    later.uniforms.time.x += 0.5f;
    const std::vector<std::uint8_t> moved = testing::compose(compositor, later, meadow, into);
    EXPECT_GT(testing::changedShare(now, moved, W, H, 0, H / 2, W, H, 3), 0.01) << "the near grass moves";
    EXPECT_LT(testing::changedShare(now, moved, W, H, 0, 0, W, H / 8, 3), 0.001) << "the sky does not";

    frame::FrameData stirred = frame;
    const scene::float2 ground = meadow.blades->apex();
    stirred.uniforms.cursor = {ground.x, ground.y - 8.0f, 3.0f, 1.0f};
    const std::vector<std::uint8_t> touched = testing::compose(compositor, stirred, meadow, into);
    EXPECT_GT(testing::changedShare(now, touched, W, H, 0, 0, W, H, 3), 0.002) << "the pointer stirs the grass";
}

} // namespace
} // namespace fernlow::render
