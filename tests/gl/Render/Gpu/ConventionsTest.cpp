/*
 * Draws tiny pictures and reads their bytes back to pin down where the renderer puts things: row
 * order, depth range, colour encoding, winding, scissor, resolve and load. The fixture makes a
 * fresh GPU for each test with a shared set of small test stages, and its helpers build the
 * pipeline, the target and the pass. A typical test encodes a draw, ends the encoder, commits,
 * waits, and only then reads the texture. Expected colours are exact bytes, so a flipped axis or a
 * swapped channel lands on the wrong pixel or value.
 */
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderEncoder.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace fernlow::render {
namespace {

// Stages that draw a pixel rectangle in a colour, sample a texture at a point, or show which side of a triangle
// faces the viewer: enough to see where the renderer's conventions put things.
const testing::TestLibrary& library() {
    // Built on first use and kept until the program ends, so the tests share one set and the
    // pointer handed to each GPU stays valid. The blocks are made of vec4s, which lets plain float
    // arrays match them without padding.
    static const testing::TestLibrary library({
        {"testRectVS", ShaderStage::vertex, {"Common.glsl"}, R"(
            layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer RectBlock { vec4 rect; vec4 viewport; vec4 depth; };
            void main() {
                gl_Position = pixelToClip(mix(rect.xy, rect.zw, quadCorner(gl_VertexID)), viewport);
                gl_Position.z = depth.x;
            })"},
        {"testTriangleVS", ShaderStage::vertex, {"Common.glsl"}, R"(
            layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer CornerBlock { vec4 corners[3]; };
            void main() { gl_Position = corners[gl_VertexID]; })"},
        {"testColorFS", ShaderStage::fragment, {"Common.glsl"}, R"(
            layout(std430, binding = FRAGMENT_BUFFER(0)) readonly buffer PaintBlock { vec4 paint; };
            layout(location = 0) out vec4 color;
            void main() { color = paint; })"},
        {"testSampleFS", ShaderStage::fragment, {"Common.glsl"}, R"(
            layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D picture;
            layout(std430, binding = FRAGMENT_BUFFER(0)) readonly buffer PointBlock { vec4 point; };
            layout(location = 0) out vec4 color;
            void main() { color = textureLod(picture, point.xy, 0.0); })"},
        {"testFacingFS", ShaderStage::fragment, {}, R"(
            layout(location = 0) out vec4 color;
            void main() { color = gl_FrontFacing ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 1.0); })"},
    });
    return library;
}

using Pixel = std::array<std::uint8_t, 4>;

// Holds the GPU for one test. A failed ASSERT in SetUp keeps the test body from running, so bodies
// use gpu without checking it.
class GPUConventions : public ::testing::Test {
protected:
    void SetUp() override {
        gpu = testing::makeGpu(testing::withLibrary(library().library()));
        ASSERT_TRUE(gpu);
    }

    // Returns null on failure after recording the driver's message. ASSERT can't be used in a
    // function that returns a value, hence EXPECT. Format, depth format and sample count must
    // agree with the pass the pipeline is used in.
    std::shared_ptr<RenderPipeline> pipeline(const char* vertex, const char* fragment, PixelFormat format,
                                             std::optional<PixelFormat> depth = std::nullopt, int samples = 1) {
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = vertex;
        descriptor.fragmentFunction = fragment;
        descriptor.colorAttachments = {{format, {}}};
        descriptor.depthFormat = depth;
        descriptor.sampleCount = samples;
        auto made = gpu->makeRenderPipeline(descriptor);
        EXPECT_TRUE(made) << made.error().message;
        return made ? made.value() : nullptr;
    }

    // Both usages are needed, as the tests render into the texture and a pass may also resolve to
    // it or load it.
    std::shared_ptr<Texture> target(PixelFormat format, int width, int height) {
        return gpu->texture(format, width, height, TextureUsage::shaderRead | TextureUsage::renderTarget, "target");
    }

    // Makes a pass with a single colour attachment that starts out opaque black, so a pixel no
    // draw touched compares equal to the constant black.
    static RenderPassDescriptor cleared(std::shared_ptr<Texture> texture, std::array<float, 4> colour = {0, 0, 0, 1}) {
        RenderPassDescriptor pass;
        pass.colorAttachments.push_back({});
        pass.colorAttachments[0].texture = std::move(texture);
        pass.colorAttachments[0].load = LoadAction::clear;
        pass.colorAttachments[0].clearColor = colour;
        return pass;
    }

    // Paints the pixel rectangle [x0, x1) x [y0, y1), corners counted from the top-left.
    static void paint(RenderEncoder& encoder, const RenderPipeline& rect, std::array<float, 4> box,
                      std::array<float, 4> colour, float depth = 0) {
        const float w = static_cast<float>(encoder.targetWidth()), h = static_cast<float>(encoder.targetHeight());
        // Laid out as RectBlock reads it: the box, then the viewport as size and inverse size,
        // then a vec4 with the depth in x. The size comes from the encoder, so the same box means
        // the same pixels on any target.
        const float block[12] = {box[0], box[1], box[2], box[3], w, h, 1 / w, 1 / h, depth, 0, 0, 0};
        encoder.setPipeline(rect);
        encoder.setVertexBytes(block, sizeof block, 0);
        encoder.setFragmentBytes(colour.data(), sizeof(float) * 4, 0);
        encoder.drawPrimitives(PrimitiveType::triangleStrip, 0, 4);
    }

    // Expects four bytes a pixel with no padding between rows, in the texture's own channel order.
    // In a picture 4 wide, pixel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44.
    static Pixel at(const std::vector<std::uint8_t>& bytes, int width, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }

    std::shared_ptr<GPU> gpu;
};

constexpr Pixel black{0, 0, 0, 255};
constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel green{0, 255, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};

// The target is 4 by 3 and the two marks sit in opposite corners, so mirroring either axis moves a
// mark to a pixel expected to be black. With rows counted from the bottom, green would show at (3,
// 0).
TEST_F(GPUConventions, PixelRowZeroIsTheTopRowOfTheTexture) {
    auto rect = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm);
    auto texture = target(PixelFormat::rgba8Unorm, 4, 3);
    auto commands = gpu->queue().commandBuffer();
    auto encoder = commands->renderEncoder(cleared(texture));
    ASSERT_TRUE(encoder);
    paint(*encoder, *rect, {0, 0, 1, 1}, {1, 0, 0, 1}); // the top-left pixel
    paint(*encoder, *rect, {3, 2, 4, 3}, {0, 1, 0, 1}); // the bottom-right pixel
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto bytes = texture->read(0);
    EXPECT_EQ(at(bytes, 4, 0, 0), red);
    EXPECT_EQ(at(bytes, 4, 1, 0), black);
    EXPECT_EQ(at(bytes, 4, 0, 1), black);
    EXPECT_EQ(at(bytes, 4, 3, 2), green);
    EXPECT_EQ(at(bytes, 4, 3, 0), black);
}

TEST_F(GPUConventions, TextureCoordinateZeroSamplesTheFirstUploadedRow) {
    // visitVS isn't among the stages above; it has to come from the library they are added to. It
    // is drawn with three vertices and no vertex data.
    auto sample = pipeline("visitVS", "testSampleFS", PixelFormat::rgba8Unorm);
    auto picture = gpu->texture(PixelFormat::rgba8Unorm, 2, 2, TextureUsage::shaderRead, "picture");
    // Nearest filtering returns one texel unmixed, which allows an exact comparison. On a 2 by 2
    // picture 0.25 and 0.75 are the texel centres, so rounding can't tip a sample into its
    // neighbour.
    picture->setSampling(Texture::Filter::nearest, Texture::Wrap::clampToEdge);
    std::vector<std::uint8_t> rows;
    for (Pixel p : {red, green, blue, Pixel{255, 255, 255, 255}}) rows.insert(rows.end(), p.begin(), p.end());
    picture->replace(0, rows);

    struct Case {
        float u, v;
        Pixel expected;
    };
    // Each case renders into a single pixel. Green differs from red only in u and blue only in v,
    // so swapped or flipped axes would each give a wrong colour.
    for (Case c : {Case{0.25f, 0.25f, red}, Case{0.75f, 0.25f, green}, Case{0.25f, 0.75f, blue}}) {
        auto texture = target(PixelFormat::rgba8Unorm, 1, 1);
        auto commands = gpu->queue().commandBuffer();
        auto encoder = commands->renderEncoder(cleared(texture));
        ASSERT_TRUE(encoder);
        const float point[4] = {c.u, c.v, 0, 0};
        encoder->setPipeline(*sample);
        encoder->setFragmentBytes(point, sizeof point, 0);
        encoder->setFragmentTexture(picture.get(), 0);
        encoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        EXPECT_EQ(at(texture->read(0), 1, 0, 0), c.expected) << c.u << ", " << c.v;
    }
}

// Only the picture's top-left texel is red. After presenting it must lie in memory row 1 of the
// window, the last row stored, which is the top row of a framebuffer kept bottom row first.
TEST_F(GPUConventions, PresentingTurnsTheTextureTheWayAWindowStoresIt) {
    auto picture = gpu->texture(PixelFormat::rgba8Unorm, 2, 2, TextureUsage::shaderRead, "frame");
    std::vector<std::uint8_t> rows;
    for (Pixel p : {red, black, black, black}) rows.insert(rows.end(), p.begin(), p.end());
    picture->replace(0, rows);

    // A stand-in for a window's framebuffer, which keeps its bottom row first in memory.
    auto window = target(PixelFormat::rgba8Unorm, 2, 2);
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, window->id(), 0);
    gpu->presentToFramebuffer(*picture, framebuffer, 2, 2);
    // Presenting goes straight to a raw framebuffer with no command buffer of the test's own to
    // wait for, so the whole context is finished before the read.
    glFinish();
    glDeleteFramebuffers(1, &framebuffer);

    const auto bytes = window->read(0);
    EXPECT_EQ(at(bytes, 2, 0, 1), red);
    EXPECT_EQ(at(bytes, 2, 0, 0), black);
}

// Checks the stored depth as well as the outcome of the test. If clip depth ran from -1 to 1, a z
// of 0.25 would be stored as 0.625, while the order of the two rectangles would still come out
// right.
TEST_F(GPUConventions, ClipDepthRunsFromZeroToOne) {
    auto rect = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm, PixelFormat::depth32Float);
    auto colour = target(PixelFormat::rgba8Unorm, 2, 2);
    auto depth = target(PixelFormat::depth32Float, 2, 2);
    RenderPassDescriptor pass = cleared(colour);
    // Cleared to 1, the far end, so the first rectangle passes the "less" test. Depth has to be
    // stored, or there would be nothing to read back.
    pass.depthAttachment = RenderPassDepthAttachment{depth, LoadAction::clear, StoreAction::store, 1.0f};
    auto commands = gpu->queue().commandBuffer();
    auto encoder = commands->renderEncoder(pass);
    ASSERT_TRUE(encoder);
    encoder->setDepthState({CompareFunction::less, true});
    // Covers only the left column. The second rectangle covers both, so it is hidden on the left
    // and seen on the right.
    paint(*encoder, *rect, {0, 0, 1, 2}, {1, 0, 0, 1}, 0.25f);
    // Farther than what is there: hidden by the "less" test.
    paint(*encoder, *rect, {0, 0, 2, 2}, {0, 1, 0, 1}, 0.5f);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto depths = depth->read(0);
    float values[4];
    // Depth comes back as one float a pixel, top row first: values[0] is the left pixel, values[1]
    // the right one.
    std::memcpy(values, depths.data(), sizeof values);
    EXPECT_FLOAT_EQ(values[0], 0.25f);
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    const auto bytes = colour->read(0);
    EXPECT_EQ(at(bytes, 2, 0, 0), red);
    EXPECT_EQ(at(bytes, 2, 1, 0), green);
}

// The clear colour is given as linear light in red, green, blue order, and no draw is needed to
// see it encoded. Stored without encoding, 0.25 and 0.5 would read about 64 and 128 instead of 137
// and 188. Blue comes first in memory.
TEST_F(GPUConventions, SrgbTargetsStoreLinearColoursEncodedInTheirByteOrder) {
    auto texture = target(PixelFormat::bgra8UnormSrgb, 1, 1);
    auto commands = gpu->queue().commandBuffer();
    auto encoder = commands->renderEncoder(cleared(texture, {0.5f, 0.25f, 1.0f, 1.0f}));
    ASSERT_TRUE(encoder);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const auto bgra = texture->read(0);
    EXPECT_EQ(bgra[0], 255);        // blue
    EXPECT_NEAR(bgra[1], 137, 1);   // green: 0.25 encoded
    EXPECT_NEAR(bgra[2], 188, 1);   // red: 0.5 encoded
    EXPECT_EQ(bgra[3], 255);
}

// The triangle reaches out to 3 and -3 so that it covers the whole target. Both cases use the same
// three corners and swap the last two, so winding is the only difference.
TEST_F(GPUConventions, ClockwiseTrianglesFaceTheViewer) {
    auto facing = pipeline("testTriangleVS", "testFacingFS", PixelFormat::rgba8Unorm);
    struct Case {
        std::array<float, 12> corners;
        Pixel expected;
    };
    // Top-left, top-right, bottom-left as seen: clockwise; the other order is the back.
    const Case cases[] = {
        {{-1, 1, 0, 1, 3, 1, 0, 1, -1, -3, 0, 1}, Pixel{255, 255, 255, 255}},
        {{-1, 1, 0, 1, -1, -3, 0, 1, 3, 1, 0, 1}, black},
    };
    for (const Case& c : cases) {
        auto texture = target(PixelFormat::rgba8Unorm, 1, 1);
        auto commands = gpu->queue().commandBuffer();
        auto encoder = commands->renderEncoder(cleared(texture));
        ASSERT_TRUE(encoder);
        encoder->setPipeline(*facing);
        encoder->setVertexBytes(c.corners.data(), sizeof c.corners, 0);
        encoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        EXPECT_EQ(at(texture->read(0), 1, 0, 0), c.expected);
    }
}

TEST_F(GPUConventions, ScissorCornersCountFromTheTopLeft) {
    auto rect = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm);
    auto texture = target(PixelFormat::rgba8Unorm, 3, 3);
    auto commands = gpu->queue().commandBuffer();
    auto encoder = commands->renderEncoder(cleared(texture));
    ASSERT_TRUE(encoder);
    // Allows only the top-right pixel. The rectangle below fills the whole target, so the scissor
    // alone decides where blue appears; counted from the bottom it would be at (2, 2).
    encoder->setScissor(2, 0, 1, 1);
    paint(*encoder, *rect, {0, 0, 3, 3}, {0, 0, 1, 1});
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const auto bytes = texture->read(0);
    EXPECT_EQ(at(bytes, 3, 2, 0), blue);
    EXPECT_EQ(at(bytes, 3, 2, 2), black);
    EXPECT_EQ(at(bytes, 3, 0, 0), black);
}

// Runs two passes over one texture: the first resolves four samples into it, the second loads it
// and paints a single pixel. The first pass is waited for, so its result can be checked before the
// second changes it.
TEST_F(GPUConventions, MultisampledPassesResolveAndLoadedPassesKeepTheirContent) {
    auto rect = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm, std::nullopt, 4);
    TextureDescriptor samples;
    samples.type = TextureType::texture2DMultisample;
    samples.width = 2;
    samples.height = 2;
    samples.sampleCount = 4;
    samples.usage = TextureUsage::renderTarget;
    // The samples themselves needn't outlive the pass; what is kept is the resolved texture, and
    // that is what the test reads.
    samples.storage = StorageMode::memoryless;
    auto multisampled = gpu->makeTexture(samples);
    ASSERT_TRUE(multisampled);
    auto resolved = target(PixelFormat::rgba8Unorm, 2, 2);

    auto commands = gpu->queue().commandBuffer();
    RenderPassDescriptor pass = cleared(multisampled);
    pass.colorAttachments[0].resolveTexture = resolved;
    pass.colorAttachments[0].store = StoreAction::multisampleResolve;
    auto encoder = commands->renderEncoder(pass);
    ASSERT_TRUE(encoder);
    paint(*encoder, *rect, {0, 0, 2, 1}, {1, 0, 0, 1});
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    auto bytes = resolved->read(0);
    EXPECT_EQ(at(bytes, 2, 1, 0), red);
    EXPECT_EQ(at(bytes, 2, 1, 1), black);

    // The resolved texture has one sample a pixel, so the four-sample pipeline above would not fit
    // this pass.
    auto flat = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm);
    auto more = gpu->queue().commandBuffer();
    RenderPassDescriptor load;
    load.colorAttachments.push_back({});
    load.colorAttachments[0].texture = resolved;
    load.colorAttachments[0].load = LoadAction::load;
    auto second = more->renderEncoder(load);
    ASSERT_TRUE(second);
    // Touches only the bottom-left pixel. Red at (0, 0) afterwards can have come only from the
    // first pass, which shows that loading kept it.
    paint(*second, *flat, {0, 1, 1, 2}, {0, 1, 0, 1});
    second->endEncoding();
    more->commit();
    more->waitUntilCompleted();
    bytes = resolved->read(0);
    EXPECT_EQ(at(bytes, 2, 0, 0), red);
    EXPECT_EQ(at(bytes, 2, 0, 1), green);
}

TEST_F(GPUConventions, APipelineThatDoesNotFitThePassIsAProgrammingError) {
    // In this style the child process runs the test binary anew up to the death statement, instead
    // of going on from a fork that would share the parent's GL context and lack its driver
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Made for four samples while the target has one. The formats agree, so the sample count is
    // the only thing that doesn't fit.
    auto deep = pipeline("testRectVS", "testColorFS", PixelFormat::rgba8Unorm, std::nullopt, 4);
    auto texture = target(PixelFormat::rgba8Unorm, 2, 2);
    EXPECT_DEATH(
        {
            auto commands = gpu->queue().commandBuffer();
            auto encoder = commands->renderEncoder(cleared(texture));
            encoder->setPipeline(*deep);
        },
        "does not fit the pass: sample count 1");
    // Lacks the renderTarget usage. Asking for the encoder is enough to stop the program, and the
    // message has to name the texture by its label.
    auto sampledOnly = gpu->texture(PixelFormat::rgba8Unorm, 2, 2, TextureUsage::shaderRead, "sampled only");
    EXPECT_DEATH(
        {
            auto commands = gpu->queue().commandBuffer();
            commands->renderEncoder(cleared(sampledOnly));
        },
        "\"sampled only\" is not made for rendering into");
}

} // namespace
} // namespace fernlow::render
