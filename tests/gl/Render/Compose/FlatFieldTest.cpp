#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Bake/BakeUniforms.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace fernlow::render {
namespace {

// What a person sees of a band of grass: its typical brightness and how much it changes from pixel to pixel.
// Medians, so that the few bright flowers of a bare band do not pass it for grass.
struct Grass {
    double luma = 0;
    double grain = 0;
};

double lumaAt(const std::vector<std::uint8_t>& bgra, int width, int x, int y) {
    return testing::pixelAt(bgra, width, x, y).luma();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The rows [top, bottom) of the middle three fifths of the picture (the corners are darkened on purpose).
Grass grassOf(const std::vector<std::uint8_t>& bgra, int width, int top, int bottom) {
    std::vector<double> lumas, grains;
    for (int y = top; y + 1 < bottom; ++y) {
        for (int x = width / 5; x + 1 < width - width / 5; ++x) {
            const double here = lumaAt(bgra, width, x, y);
            lumas.push_back(here);
            grains.push_back(std::fabs(lumaAt(bgra, width, x + 1, y) - here) +
                             std::fabs(lumaAt(bgra, width, x, y + 1) - here));
        }
    }
    return {median(lumas), median(grains)};
}

// The rows [top, bottom) of the picture down whose middle the ground lies `near` to `far` metres from the camera.
struct Rows {
    int top = 0;
    int bottom = 0;
};

Rows groundRows(const scene::Camera& camera, float near, float far, int height) {
    Rows rows{height, 0};
    for (int y = 0; y < height; ++y) {
        const std::optional<scene::float3> ground = camera.groundPoint({0.5f, (static_cast<float>(y) + 0.5f) / height});
        if (!ground) continue;
        const scene::float2 away = ground->xz() - camera.position.xz();
        const float distance = std::sqrt(away.x * away.x + away.y * away.y);
        if (distance < near || distance > far) continue;
        rows.top = std::min(rows.top, y);
        rows.bottom = std::max(rows.bottom, y + 1);
    }
    return rows;
}

// On the flat path no live blades are drawn, so the near grass must come from the plate itself: the rows where the
// deep path draws live blades hold grass about as bright and as grainy as the same rows on the deep path, and not
// much darker than the baked rows beyond the live zone, in every theme.
class FlatField : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(FlatField, NearGrassIsWholeOnTheFlatPath) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    const scene::Theme& theme = *GetParam();
    constexpr int width = 480, height = 270;
    const BakeSettings settings{width, height, 1, 7, true};
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(width) / height, theme);
    const scene::float4 zone = BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset);
    ASSERT_GT(zone.x, 0.0f);
    const Rows live = groundRows(camera, zone.x + 0.5f, zone.z - 0.5f, height);
    const Rows beyond = groundRows(camera, zone.w + 1.0f, zone.w + 30.0f, height);
    ASSERT_GT(live.bottom - live.top, 8) << "the live zone covers rows of the picture";
    ASSERT_GT(beyond.bottom - beyond.top, 2);

    // The meadow without its sheep, dog and labels, which walk about and would stand in the band.
    auto scene = testing::steppedScene(theme, width, height);
    frame::FrameData frame = scene->frame(1.0f);
    frame.sheep.clear();
    frame.dog.clear();
    frame.glows.clear();
    frame.sprites.clear();
    frame.stack.clear();

    auto picture = [&](CompositionPath path, Compositor& compositor, const char* name) {
        const Meadow& meadow = testing::bakedMeadow(theme, width, height, 1, path);
        auto into = testing::drawable(width, height, *testing::gpuOf(path));
        std::vector<std::uint8_t> pixels = testing::compose(compositor, frame, meadow, into);
        testing::writePng(pixels, width, height, std::string(name) + "-" + theme.id);
        return pixels;
    };
    const std::vector<std::uint8_t> deep = picture(CompositionPath::deep, testing::composeCompositor(), "deep-field");
    const std::vector<std::uint8_t> flat = picture(CompositionPath::flat, testing::flatCompositor(), "flat-field");

    // What the flat path showed when its plates left the near grass to blades it never draws: the deep path's plate
    // composed without them. The check must see that band, or it would pass a black one.
    Compositor::sparesBlades = true;
    const std::vector<std::uint8_t> holed = picture(CompositionPath::deep, testing::composeCompositor(), "holed-field");
    Compositor::sparesBlades = false;

    const Grass deepNear = grassOf(deep, width, live.top, live.bottom);
    auto fault = [&](const std::vector<std::uint8_t>& pixels, const char* name) {
        const Grass near = grassOf(pixels, width, live.top, live.bottom);
        const Grass past = grassOf(pixels, width, beyond.top, beyond.bottom);
        std::printf("%s %s rows %d-%d: near %.1f/%.1f, deep %.1f/%.1f, beyond %.1f/%.1f (luma/grain)\n",
                    theme.id.c_str(), name, live.top, live.bottom, near.luma, near.grain, deepNear.luma,
                    deepNear.grain, past.luma, past.grain);
        if (near.luma < 0.6 * deepNear.luma) return "the near grass is dark beside the deep path's";
        if (near.luma > 1.5 * deepNear.luma) return "the near grass is washed out beside the deep path's";
        if (near.grain < 0.4 * deepNear.grain) return "the near field is bare turf beside the deep path's grass";
        if (near.luma < 0.5 * past.luma) return "the near grass is darker than the meadow beyond it";
        return "";
    };
    EXPECT_STREQ(fault(flat, "flat"), "");
    EXPECT_STRNE(fault(holed, "without blades"), "") << "the check does not see a bare band";
}

INSTANTIATE_TEST_SUITE_P(Themes, FlatField, testing::everyTheme(), testing::themeName);

} // namespace
} // namespace fernlow::render
