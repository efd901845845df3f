/*
 * Paints two copies of one cloud into a cached sheet on the GPU and checks the sheet's label, its
 * size and that the space below the pictures stayed clear. The painter records into a command
 * buffer that the test owns, so the pixels can be read only after the commit and the wait that
 * follow the refresh.
 */
#include "gl/Render/Bake/BakeTestSupport.h"

#include "Render/Bake/CloudSheetPainter.h"
#include "Render/Gpu/GPU.h"

#include <gtest/gtest.h>

namespace fernlow::render {
namespace {

TEST(CloudSheetPainter, DrawsTheListedCloudsIntoASheetOnTheFramesCommandBuffer) {
    auto gpu = testing::bakeGpu();
    ASSERT_TRUE(gpu);
    RenderPipelineDescriptor d;
    d.vertexFunction = "cloudPictureVS";
    d.fragmentFunction = "cloudPictureFS";
    d.colorAttachments = {{PixelFormat::bgra8UnormSrgb, {}}};
    auto pipeline = gpu->makeRenderPipeline(d);
    ASSERT_TRUE(pipeline) << pipeline.error().message;

    frame::FrameData frame;
    frame.uniforms.viewport = {400, 300, 1 / 400.0f, 1 / 300.0f};
    frame.uniforms.time = {2, 1, 0, 0};
    frame::CloudInstance cloud;
    cloud.rect = {40, 30, 200, 110};
    cloud.origin = {120, 70, 0, 0};
    frame.clouds = {cloud, cloud};
    // One key for each entry of clouds. The keys differ although the two instances are equal.
    frame.cloudKeys = {{1, 1}, {2, 1}};
    frame.puffs = {frame::Puff{{120, 70, 30, 1}}};
    // Equal to the number of clouds, so no cloud index reaches the start.
    frame.frontCloudStart = 2;

    // The span only views the vector's memory, so the vector must stay alive and unresized while
    // it is used.
    auto bytesOf = [](const auto& v) {
        return std::span(reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(v[0]));
    };
    auto uniforms = gpu->makeBuffer(std::span(reinterpret_cast<const std::uint8_t*>(&frame.uniforms),
                                              sizeof frame.uniforms),
                                    StorageMode::shared, "uniforms");
    auto clouds = gpu->makeBuffer(bytesOf(frame.clouds), StorageMode::shared, "clouds");
    auto puffs = gpu->makeBuffer(bytesOf(frame.puffs), StorageMode::shared, "puffs");
    const Texture* noise = nullptr;
    auto noiseTexture = gpu->texture(PixelFormat::rgba8Unorm, 4, 4, TextureUsage::shaderRead, "noise");
    noise = noiseTexture.get();

    auto commands = gpu->queue().commandBuffer();
    CloudSheetPainter painter(*gpu, *commands, {pipeline.value().get(), noise, uniforms.get(), clouds.get(), puffs.get()});
    CloudPictureCache cache;
    ASSERT_TRUE(cache.refresh(frame, 2, painter));
    commands->commit();
    commands->waitUntilCompleted();

    ASSERT_TRUE(cache.earlier().texture && cache.earlier().texture->texture);
    const Texture& sheet = *cache.earlier().texture->texture;
    EXPECT_EQ(sheet.label(), "cloud pictures");
    EXPECT_EQ(sheet.width(), 192);  // 161 + 3 texels rounded up to 64s
    EXPECT_EQ(sheet.height(), 384); // two slots of 83 rows: (166 + 255) / 128 * 128
    EXPECT_EQ(cache.earlier().clouds.size(), 2u);
    EXPECT_EQ(cache.later().clouds.size(), 2u);
    // Below the two slots the scissors kept the sheet clear.
    const std::vector<std::uint8_t> rows = sheet.read(0, 0, 200, 192, 56);
    for (std::uint8_t b : rows) ASSERT_EQ(b, 0);
}

} // namespace
} // namespace fernlow::render
