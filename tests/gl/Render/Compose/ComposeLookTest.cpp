#include "gl/Render/Compose/ComposeSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <set>

namespace fernlow::render {
namespace {

// A frame of a real, stepped meadow in every pasture theme, written to test-output/compose for a person to look
// at, and checked for the broad faults a broken stage would leave: a blank or uniform frame, a frame that shows
// nothing over the plate, a sky that lost its light. FERNLOW_COMPOSE_LOOK=WIDTHxHEIGHTxPASSES draws larger ones.
class ComposeLook : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(ComposeLook, ThemeComposesALivelyFrame) {
    ASSERT_TRUE(testing::composeGpu());
    const scene::Theme& theme = *GetParam();
    int width = 320, height = 180, passes = 1;
    if (const char* look = std::getenv("FERNLOW_COMPOSE_LOOK")) std::sscanf(look, "%dx%dx%d", &width, &height, &passes);
    const Meadow& meadow = testing::bakedMeadow(theme, width, height, passes);
    auto scene = testing::steppedScene(theme, width, height);
    const frame::FrameData frame = scene->frame(1.0f);
    Compositor& compositor = testing::composeCompositor();
    Compositor::keepsCloudPictures = std::getenv("FERNLOW_COMPOSE_LIVE_CLOUDS") == nullptr;
    auto into = testing::drawable(width, height);
    const std::vector<std::uint8_t> pixels = testing::compose(compositor, frame, meadow, into);
    testing::writePng(pixels, width, height, "frame-" + theme.id);
    // A close look at the nearest sheep, and at the biggest cloud.
    const frame::SheepInstance* nearest = nullptr;
    for (const frame::SheepInstance& s : frame.sheep) {
        if (!nearest || s.place.z > nearest->place.z) nearest = &s;
    }
    if (nearest) {
        const int size = std::max(40, static_cast<int>(nearest->place.z * 2.4f));
        testing::writeCrop(pixels, width, height, static_cast<int>(nearest->place.x) - size / 2,
                           static_cast<int>(nearest->place.y) - size * 2 / 3, size, size * 3 / 4,
                           std::max(1, 360 / size), "close-sheep-" + theme.id);
    }
    if (!frame.clouds.empty()) {
        const frame::float4 r = frame.clouds.front().rect;
        testing::writeCrop(pixels, width, height, static_cast<int>(r.x), static_cast<int>(r.y),
                           static_cast<int>(r.z - r.x), static_cast<int>(r.w - r.y), 2, "close-cloud-" + theme.id);
    }

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        colours.insert(std::uint32_t(pixels[i]) | std::uint32_t(pixels[i + 1]) << 8 | std::uint32_t(pixels[i + 2]) << 16);
    }
    EXPECT_GT(colours.size(), 500u) << "the frame is not flat";

    // The frame differs from the bare plate: its clouds and sheep were drawn.
    const std::vector<std::uint8_t> plate = testing::compose(compositor, frame::FrameData{}, meadow, into);
    testing::writePng(plate, width, height, "plate-" + theme.id);
    EXPECT_GT(testing::changedShare(pixels, plate, width, height, 0, 0, width, height), 0.02);

    // A piece pulled from a cloud and dragged down over the meadow, to look at the stretched neck and the shadow.
    for (const frame::CloudInstance& cloud : frame.clouds) {
        const scene::float2 at{cloud.origin.x, cloud.origin.y};
        if (at.x < 0.1f * width || at.x > 0.9f * width || !scene->pointerDown(at)) continue;
        for (int i = 1; i <= 20; ++i) {
            scene->pointerDragged({at.x + 0.004f * width * i, at.y + 0.02f * height * i});
            scene->step(1.0f / 30.0f);
        }
        const std::vector<std::uint8_t> pulled = testing::compose(compositor, scene->frame(1.0f), meadow, into);
        testing::writePng(pulled, width, height, "pull-" + theme.id);
        scene->pointerUp({at.x + 0.08f * width, at.y + 0.4f * height});
        for (int i = 0; i < 12; ++i) scene->step(1.0f / 30.0f);
        const std::vector<std::uint8_t> falling = testing::compose(compositor, scene->frame(1.0f), meadow, into);
        testing::writePng(falling, width, height, "fall-" + theme.id);
        break;
    }

    const testing::Rgb sky = testing::meanOf(pixels, width, height, 0, 0, width, height / 10);
    EXPECT_GT(sky.luma(), 4.0);
    EXPECT_LT(sky.luma(), 252.0);
}

INSTANTIATE_TEST_SUITE_P(Themes, ComposeLook, testing::everyTheme(), testing::themeName);

} // namespace
} // namespace fernlow::render
