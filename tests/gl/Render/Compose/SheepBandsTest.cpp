/*
 * Renders one sheep at a time into a small target, once through the whole quad and once through
 * the narrower bands, and compares the two results byte by byte. Each case starts from the same
 * plain sheep and changes a few of its instance fields, and a third draw with no vertices supplies
 * the bare background. That background proves that a sheep was drawn at all, since two empty
 * pictures would agree as well.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Gpu/RenderEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fernlow::render {
namespace {

constexpr int W = 480;
constexpr int H = 270;

// The flat frame draws a sheep only over the bands of its quad that the sheep or its ground can reach. Whatever the
// pose, that must hold every pixel the whole quad drew: any part left outside would be cut off. Each case draws the
// same sheep through the whole quad and through the bands, over a meadow-coloured target, and compares.
struct Pose {
    const char* name;
    // Applied on top of plainSheep(), so a case sets only the fields it is about.
    std::function<void(frame::SheepInstance&)> change;
};

// The common starting point, placed at (240, 189) on the 480 by 270 target.
frame::SheepInstance plainSheep() {
    frame::SheepInstance s = testing::sheepAt(W / 2.0f, H * 0.7f, 110);
    s.extra.y = 0.6f;
    return s;
}

// Draws the sheep with the given vertex function and returns the bytes of the target. Everything
// but the vertex function and the vertex count is the same for each call, so a difference between
// two results comes from the geometry. With 0 vertices just the clear colour remains.
std::vector<std::uint8_t> drawSheep(const char* vertexFunction, int vertices, const frame::SheepInstance& sheep) {
    const std::shared_ptr<GPU> gpu = testing::composeGpu();
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertexFunction;
    descriptor.fragmentFunction = "sheepFS";
    BlendState over;
    over.enabled = true;
    // Blending for colour already multiplied by its alpha: source + target * (1 - alpha). A source
    // of 0.2 with alpha 0.5 over 0.4 gives 0.2 + 0.2 = 0.4.
    over.sourceColor = BlendFactor::one;
    over.destinationColor = BlendFactor::oneMinusSourceAlpha;
    over.sourceAlpha = BlendFactor::one;
    over.destinationAlpha = BlendFactor::oneMinusSourceAlpha;
    descriptor.colorAttachments = {{PixelFormat::bgra8UnormSrgb, over}};
    auto pipeline = gpu->makeRenderPipeline(descriptor);
    EXPECT_TRUE(pipeline) << vertexFunction;
    // The empty result stops the caller: its size differs from that of a good draw, or no drawn
    // bytes are counted.
    if (!pipeline) return {};

    // Made once and shared by all draws, so both ways of drawing sample the same noise.
    static const std::shared_ptr<Texture> noise = Compositor::makeNoise(*gpu);
    frame::FrameUniforms u{};
    // The size in pixels, followed by its reciprocals.
    u.viewport = {W, H, 1.0f / W, 1.0f / H};
    u.sunScreen = {0.8f, 0.55f, 0.2f, 1};
    auto uniforms = gpu->makeBuffer(std::span(reinterpret_cast<const std::uint8_t*>(&u), sizeof u),
                                    StorageMode::shared, "uniforms");
    auto instances = gpu->makeBuffer(std::span(reinterpret_cast<const std::uint8_t*>(&sheep), sizeof sheep),
                                     StorageMode::shared, "sheep");
    auto into = testing::drawable(W, H);
    auto commands = gpu->queue().commandBuffer();
    RenderPassDescriptor pass;
    RenderPassColorAttachment colour;
    colour.texture = into;
    colour.load = LoadAction::clear;
    colour.clearColor = {0.18, 0.33, 0.12, 1};
    colour.store = StoreAction::store;
    pass.colorAttachments = {colour};
    auto e = commands->renderEncoder(pass);
    e->setPipeline(*pipeline.value());
    // Both stages read the uniforms from slot 0 and the sheep from slot 1, so each buffer is bound
    // twice.
    e->setVertexBuffer(uniforms.get(), 0, 0);
    e->setFragmentBuffer(uniforms.get(), 0, 0);
    e->setVertexBuffer(instances.get(), 0, 1);
    e->setFragmentBuffer(instances.get(), 0, 1);
    e->setFragmentTexture(noise.get(), 0);
    e->setFragmentTexture(noise.get(), 3);
    e->drawPrimitives(PrimitiveType::triangleStrip, 0, vertices);
    e->endEncoding();
    commands->commit();
    // The target may be read only after the GPU has finished drawing into it.
    commands->waitUntilCompleted();
    return into->read(0);
}

TEST(SheepBands, HoldEverythingTheWholeQuadDraws) {
    ASSERT_TRUE(testing::composeGpu());
    const std::vector<Pose> poses = {
        {"standing side on", [](frame::SheepInstance&) {}},
        {"facing the viewer", [](frame::SheepInstance& s) { s.pose = {0.05f, 1, 0, 0}; }},
        {"walking away, turned", [](frame::SheepInstance& s) { s.pose = {-0.6f, -0.8f, 0, 1.3f}; s.tint.w = 1.5f; }},
        {"grazing, head turned", [](frame::SheepInstance& s) { s.pose = {0.7f, 0.7f, 1, 2.0f}; s.extra.z = -1; }},
        {"looking back", [](frame::SheepInstance& s) { s.pose = {-1, 0.1f, 0.3f, 0}; s.extra.z = 1; }},
        {"rolled, squashed and slid", [](frame::SheepInstance& s) { s.depth.z = 0.7f; s.state.z = 0.6f; s.depth.w = 0.35f; }},
        {"rolled the other way, stretched", [](frame::SheepInstance& s) { s.depth.z = -1.2f; s.state.z = 1.4f; s.depth.w = -0.3f; }},
        {"skipping high", [](frame::SheepInstance& s) { s.extra.w = 0.35f; s.tint.w = 1; s.pose.w = 0.8f; }},
        {"sunk in snow", [](frame::SheepInstance& s) { s.extra.w = -0.08f; s.extra.x = 0.066f; }},
        {"bedded in straw", [](frame::SheepInstance& s) { s.lamp = {1, 1, 1, 0}; s.extra.y = 0; }},
        {"half cloud", [](frame::SheepInstance& s) { s.state.x = 0.5f; }},
        {"blurred by the lens", [](frame::SheepInstance& s) { s.place.w = 24; s.place.z = 40; }},
        {"breathing deep in the wind", [](frame::SheepInstance& s) { s.fleece = {1, 1.5f, 2, 0}; }},
        {"owned, scarf swinging and lagging",
         [](frame::SheepInstance& s) { s.snow.z = 1; s.deco = {1, 0, 1, 1.5f}; s.deco2 = {0.4f, 2.5f, 0, 0}; }},
        {"bedded scarf, eyes closed", [](frame::SheepInstance& s) { s.deco = {-2, 0, 1, -1.5f}; s.snow.y = 1; }},
    };
    std::vector<Pose> all = poses;
    // One case per flower number from 1 to 8, with deco2.x growing along from 0.7 to 5.6. The
    // lambda copies the number, because it runs after this loop has ended.
    for (int flower = 1; flower <= 8; ++flower) {
        all.push_back({"a flower", [flower](frame::SheepInstance& s) {
                           s.deco = {0, static_cast<float>(flower), 1, 0};
                           s.deco2.x = 0.7f * static_cast<float>(flower);
                           s.pose = {0.8f, -0.6f, 0.6f, 0};
                       }});
    }
    for (const Pose& pose : all) {
        SCOPED_TRACE(pose.name);
        // A new sheep for each case, so that no change carries over into the next.
        frame::SheepInstance sheep = plainSheep();
        pose.change(sheep);
        const std::vector<std::uint8_t> whole = drawSheep("sheepVS", 4, sheep);
        // 22 vertices in one strip: four bands of 4, and 2 more at each of the 3 joins between
        // them. The count has to match what sheepBandsVS lays out.
        const std::vector<std::uint8_t> bands = drawSheep("sheepBandsVS", 4 * 4 + 3 * 2, sheep);
        ASSERT_EQ(whole.size(), bands.size());
        const std::vector<std::uint8_t> meadow = drawSheep("sheepVS", 0, sheep);
        int drawn = 0, largest = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // Counts bytes, not pixels: the 1000 asked for below means more than 250 pixels that
            // differ from the background.
            drawn += whole[i] != meadow[i] ? 1 : 0;
            // The largest difference of a single byte, not a mean, so that even one pixel cut off
            // by the bands shows up.
            largest = std::max(largest, std::abs(int(whole[i]) - int(bands[i])));
        }
        EXPECT_GT(drawn, 1000) << "the sheep is on the target";
        // Only the rounding of the interpolated place may differ, by a step of the last bit.
        EXPECT_LE(largest, 2);
    }
}

} // namespace
} // namespace fernlow::render
