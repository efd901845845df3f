#include "gl/Render/Bake/BakeTestSupport.h"

#include "Render/Bake/Baker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace fernlow::render {
namespace {

// Bakes a small plate of every theme and leaves it in test-output for a person to look at, and checks the broad
// strokes a broken shader would miss: sky above, darker meadow below, no blank or blown-out plate.
// FERNLOW_BAKE_LOOK=WIDTHxHEIGHTxPASSES bakes larger ones.
class BakeLook : public ::testing::TestWithParam<const scene::Theme*> {};

struct Average {
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

Average band(const std::vector<std::uint8_t>& bgra, int width, int y0, int y1) {
    Average a;
    double n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            a.b += bgra[at];
            a.g += bgra[at + 1];
            a.r += bgra[at + 2];
            n += 1;
        }
    }
    a.r /= n;
    a.g /= n;
    a.b /= n;
    return a;
}

TEST_P(BakeLook, ThemeBakesAPlausibleMeadow) {
    auto gpu = testing::bakeGpu();
    ASSERT_TRUE(gpu);
    const scene::Theme& theme = *GetParam();
    BakeSettings settings{160, 90, 2, 7, true};
    if (const char* look = std::getenv("FERNLOW_BAKE_LOOK")) {
        std::sscanf(look, "%dx%dx%d", &settings.width, &settings.height, &settings.passes);
        settings.gallery = false;
    }
    // The near blades are baked too, so that the picture shows the whole meadow as the desktop will (there the
    // compositor draws them live).
    BakeUniforms::bakesLiveBlades = false;
    Baker baker(gpu, settings, theme);
    while (!baker.isComplete()) {
        auto commands = baker.encode(1);
        ASSERT_TRUE(commands);
        commands->waitUntilCompleted();
    }
    BakeUniforms::bakesLiveBlades = true;
    const Meadow meadow = baker.meadow();
    testing::writePng(*meadow.plate, "bake-" + theme.id);

    const std::vector<std::uint8_t> bgra = meadow.plate->read(0);
    const int w = settings.width;
    const int h = settings.height;
    const Average sky = band(bgra, w, 0, h / 8);
    const Average ground = band(bgra, w, h - h / 6, h);
    EXPECT_GT(sky.luma(), 3.0) << "the sky is not black";
    EXPECT_LT(sky.luma(), 250.0) << "the sky is not blown out";
    EXPECT_GT(ground.luma(), 1.0);
    if (theme.kind == scene::Theme::Kind::pasture && !theme.isFirstSnow()) {
        EXPECT_GT(ground.g, ground.b) << "the meadow is green";
        EXPECT_GT(sky.b, ground.b) << "the sky is bluer than the grass";
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, BakeLook,
                         ::testing::Values(&scene::Theme::golden(), &scene::Theme::meadowDusk(),
                                           &scene::Theme::firstSnow(), &scene::Theme::snowDusk(),
                                           &scene::Theme::noel(), &scene::Theme::day(), &scene::Theme::night(),
                                           &scene::Theme::christmas()),
                         [](const auto& info) {
                             std::string name = info.param->id;
                             for (char& c : name) if (c == '-') c = '_';
                             return name;
                         });

} // namespace
} // namespace fernlow::render
