// The stage's frames on a real GPU context (EGL, headless): a small meadow baked through the stage's own loader,
// composed and read back into the stage's picture.

#include "Render/Compose/Compositor.h"

#include "App/Stage/SceneStageGpuRenderer.h"
#include "App/Stage/SceneStage.h"
#include "Render/Bake/PlateCache.h"
#include "Scene/Factory/SceneFactory.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace fernlow::app {
namespace {

// Gives each test a headless GPU and a plate cache in a new, empty folder, so that no plate from
// an earlier run can stand in for a bake.
class StageRender : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("EGL_PLATFORM", "surfaceless", 0);
        // EGL_PLATFORM has to be set before the GPU is made; a value already in the environment is
        // kept.
        auto made = render::GPU::makeHeadless();
        ASSERT_TRUE(made) << made.error().message;
        gpu = std::move(made).value();
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string
        // and holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "fernlow-stage-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        render::PlateCache::setRoot(folder);
    }
    void TearDown() override {
        // Runs even when SetUp stopped at a failed assertion. The cache lets go of the folder
        // before it is deleted.
        render::PlateCache::setRoot(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::shared_ptr<render::GPU> gpu;
    std::filesystem::path folder;
};

TEST_F(StageRender, APreviewIsBakedOnceAndItsFramesReachThePicture) {
    render::BakeSettings settings;
    settings.width = 96;
    settings.height = 60;
    settings.passes = 2;
    settings.gallery = true;
    const scene::Theme theme = scene::Theme::standard();
    bool asked = false;
    // The callback's assignment yields true, which cancels the load, and also records that the
    // callback was asked at all.
    EXPECT_FALSE(SceneStage::loadPreview(gpu, settings, theme, [&] { return asked = true; }))
        << "a cancelled load gives nothing";
    EXPECT_TRUE(asked);

    std::optional<render::Meadow> meadow = SceneStage::loadPreview(gpu, settings, theme);
    ASSERT_TRUE(meadow);
    // The check below looks in the cache, so its pending work has to finish first.
    render::PlateCache::io().waitUntilIdle();
    EXPECT_TRUE(render::PlateCache::load(*gpu, settings, theme)) << "the bake was kept in the plate cache";

    const scene::float2 size{144, 90};
    auto sim = scene::makeLiveScene(size, theme, 5);
    for (int i = 0; i < 10; ++i) sim->step(1.0f / 30);
    SceneStageGpuRenderer renderer(gpu);
    // The scale is pixels per scene unit: 96 / 144 = 2/3, which also turns the height of 90 into
    // 60.
    std::optional<QImage> picture = renderer.draw(sim->frame(96 / size.x), *meadow, 96, 60);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(96, 60));
    std::set<QRgb> colours;
    // Samples every sixth pixel, 10 rows of 16, so 160 in all; a blank picture would give a single
    // colour.
    for (int y = 0; y < 60; y += 6) {
        for (int x = 0; x < 96; x += 6) colours.insert(picture->pixel(x, y));
    }
    EXPECT_GT(colours.size(), 10u) << "a meadow, not a blank";
    // The sky is on top: the picture is the right way up.
    const QColor top = picture->pixelColor(48, 2);
    const QColor bottom = picture->pixelColor(48, 57);
    EXPECT_GT(top.blue(), bottom.blue());

    // What a frame costs here, at the stage's usual size, for the record.
    const bool software = SceneStageGpuRenderer::isSoftware(*gpu);
    const int width = software ? SceneStage::softwareSide : 720;
    // Keeps the scene's 8:5 shape: a width of 720 gives a height of 450, at a scale of 5.
    const int height = width * 5 / 8;
    // An untimed first draw keeps one-time work for the new size out of the measurement.
    renderer.draw(sim->frame(width / size.x), *meadow, width, height);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(renderer.draw(sim->frame(width / size.x), *meadow, width, height));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 5;
    // The average of the five draws is printed, not asserted, so a slow machine does not fail the
    // test.
    std::printf("stage frame %dx%d on %s: %.1f ms\n", width, height, gpu->capabilities().renderer.c_str(), ms);
}

} // namespace
} // namespace fernlow::app
